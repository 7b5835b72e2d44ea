#!/usr/bin/env python3
"""Reads the two Windows file formats the Windows tests check.

  winfile.py pe FILE        prints the PE subsystem ("gui" or "console") and
                            the resource types held: icon, group-icon,
                            version, manifest
  winfile.py manifest FILE  prints what the embedded application manifest
                            declares, one "key=value" a line: execution-level,
                            dpi-awareness, common-controls, supported-os (a
                            count); fails when there is no manifest
  winfile.py version FILE   prints the version resource's strings, one
                            "key=value" a line
  winfile.py lnk FILE       prints a shell link's local target path
"""
import struct
import sys
import xml.etree.ElementTree as ET

RESOURCE_TYPES = {3: "icon", 14: "group-icon", 16: "version", 24: "manifest"}


def resources(data, base, rsrc_rva, to_offset):
    """Yields (type id, data bytes) for every resource with a numeric type."""
    def entries(at):
        named, ids = struct.unpack_from("<HH", data, at + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", data, at + 16 + 8 * i)

    def leaves(offset):
        if offset & 0x80000000:
            for _, child in entries(base + (offset & 0x7FFFFFFF)):
                yield from leaves(child)
        else:
            rva, size = struct.unpack_from("<II", data, base + offset)
            at = to_offset(rva)
            yield data[at:at + size]

    for ident, offset in entries(base):
        if not ident & 0x80000000:
            for blob in leaves(offset):
                yield ident, blob


def read_pe(path):
    """The subsystem and the resources of a Windows program."""
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        sys.exit("not a Windows program: " + path)
    pe_at = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe_at:pe_at + 4] != b"PE\0\0":
        sys.exit("no PE header: " + path)
    coff = pe_at + 4
    sections, opt_size = struct.unpack_from("<H", data, coff + 2)[0], struct.unpack_from("<H", data, coff + 16)[0]
    opt = coff + 20
    magic = struct.unpack_from("<H", data, opt)[0]
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, dirs + 2 * 8)
    table = opt + opt_size
    spans = []
    for i in range(sections):
        s = table + 40 * i
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
        spans.append((vaddr, max(vsize, rsize), raw))

    def to_offset(rva):
        for vaddr, size, raw in spans:
            if vaddr <= rva < vaddr + size:
                return raw + (rva - vaddr)
        sys.exit("a resource outside every section: " + path)

    found = []
    if rsrc_rva and rsrc_size:
        found = list(resources(data, to_offset(rsrc_rva), rsrc_rva, to_offset))
    kind = {2: "gui", 3: "console"}.get(subsystem, "subsystem-%d" % subsystem)
    return kind, found


def pe(path):
    kind, found = read_pe(path)
    types = sorted({RESOURCE_TYPES[t] for t, _ in found if t in RESOURCE_TYPES})
    print(kind, " ".join(types))


def manifest(path):
    blobs = [b for t, b in read_pe(path)[1] if t == 24]
    if len(blobs) != 1:
        sys.exit("%d manifests in %s" % (len(blobs), path))
    root = ET.fromstring(blobs[0])

    def all_named(name):
        return [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == name]

    level = [e.get("level") for e in all_named("requestedExecutionLevel")]
    dpi = [e.text for e in all_named("dpiAwareness")]
    controls = [e.get("version") for e in all_named("assemblyIdentity")
                if e.get("name") == "Microsoft.Windows.Common-Controls"]
    print("execution-level=" + ",".join(level))
    print("dpi-awareness=" + ",".join(t or "" for t in dpi))
    print("common-controls=" + ",".join(controls))
    print("supported-os=%d" % len(all_named("supportedOS")))


def version(path):
    blobs = [b for t, b in read_pe(path)[1] if t == 16]
    if len(blobs) != 1:
        sys.exit("%d version resources in %s" % (len(blobs), path))
    blob = blobs[0]

    def node(at):
        """(length, value length, type, key, offset of the value) of one entry."""
        length, value_length, kind = struct.unpack_from("<HHH", blob, at)
        end = at + 6
        while blob[end:end + 2] != b"\0\0":
            end += 2
        key = blob[at + 6:end].decode("utf-16-le")
        return length, value_length, kind, key, (end + 2 + 3) & ~3

    def walk(at, stop):
        while at < stop:
            length, value_length, kind, key, value = node(at)
            if length == 0:
                break
            if kind == 1 and value_length and key not in ("VS_VERSION_INFO",):
                text = blob[value:value + 2 * value_length].decode("utf-16-le").rstrip("\0")
                print("%s=%s" % (key, text))
            else:
                child = value + (value_length if kind == 0 else 2 * value_length)
                walk((child + 3) & ~3, at + length)
            at = (at + length + 3) & ~3

    walk(0, len(blob))


def lnk(path):
    data = open(path, "rb").read()
    if struct.unpack_from("<I", data, 0)[0] != 0x4C:
        sys.exit("not a shell link: " + path)
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 1:  # a target ID list comes first
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if not flags & 2:
        sys.exit("the link has no local target: " + path)
    header = struct.unpack_from("<I", data, at + 4)[0]
    if header >= 0x24:  # the Unicode path
        off = struct.unpack_from("<I", data, at + 0x1C)[0]
        end = off
        while data[at + end:at + end + 2] != b"\0\0":
            end += 2
        print(data[at + off:at + end].decode("utf-16-le"))
    else:
        off = struct.unpack_from("<I", data, at + 0x10)[0]
        print(data[at + off:data.index(b"\0", at + off)].decode("latin-1"))


if __name__ == "__main__":
    commands = {"pe": pe, "manifest": manifest, "version": version, "lnk": lnk}
    if len(sys.argv) != 3 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2])
