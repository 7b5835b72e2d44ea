#!/usr/bin/env python3
"""Reads the two Windows file formats the installer test checks.

  winfile.py pe FILE    prints the PE subsystem ("gui" or "console") and the
                        resource types held: icon, group-icon, version
  winfile.py lnk FILE   prints a shell link's local target path
"""
import struct
import sys

RESOURCE_TYPES = {3: "icon", 14: "group-icon", 16: "version"}


def pe(path):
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
    base = None
    for i in range(sections):
        s = table + 40 * i
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
        if rsrc_rva and vaddr <= rsrc_rva < vaddr + max(vsize, rsize):
            base = raw + (rsrc_rva - vaddr)
    types = []
    if base is not None and rsrc_size:
        named, ids = struct.unpack_from("<HH", data, base + 12)
        for i in range(named + ids):
            ident = struct.unpack_from("<I", data, base + 16 + 8 * i)[0]
            if not ident & 0x80000000 and ident in RESOURCE_TYPES:
                types.append(RESOURCE_TYPES[ident])
    kind = {2: "gui", 3: "console"}.get(subsystem, "subsystem-%d" % subsystem)
    print(kind, " ".join(sorted(types)))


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
    if len(sys.argv) != 3 or sys.argv[1] not in ("pe", "lnk"):
        sys.exit(__doc__)
    {"pe": pe, "lnk": lnk}[sys.argv[1]](sys.argv[2])
