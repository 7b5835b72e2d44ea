/*
 * Parses a TrueType font, alone or as one face of a collection, into metrics and a character map,
 * and builds from it a smaller font file holding only chosen outlines. The constructor does all
 * the parsing: it lists the tables, insists on those that later steps dereference, then fills the
 * fields that GlyphOf and Width answer from. Subset goes back to the original table bytes, using
 * GlyphOffset to locate each outline, and writes a new file with glyph numbers unchanged.
 * Multi-byte values are read through Reader, so a truncated table ends in FontFileError.
 */
#include "platform/pdf/true_type_font.h"

#include <algorithm>
#include <cstring>

#include "store/file_error.h"
#include "store/files.h"

namespace pm {

namespace {

// Packs the four letters first byte highest, so the result equals what U32 reads from a file:
// "true" gives 0x74727565. The fifth array element is the terminating zero. Going through unsigned
// char keeps a byte above 0x7F from sign-extending over the others.
std::uint32_t Tag(const char (&tag)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3]));
}

// Big-endian reads that fail, rather than read past the bytes, on a file cut
// short.
struct Reader {
  std::string_view bytes;
  // Offsets count from the start of `bytes`, so a Reader made over one table takes table-relative
  // offsets. `size` may be at most 4, the width of the result.
  std::uint32_t U(std::size_t at, int size) const {
    if (at + static_cast<std::size_t>(size) > bytes.size()) throw FontFileError("The font file is cut short.");
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(U(at, 2)); }
  std::int16_t S16(std::size_t at) const { return static_cast<std::int16_t>(U(at, 2)); }
  std::uint32_t U32(std::size_t at) const { return U(at, 4); }
};

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 8 & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

// Overwrites four bytes in place, unlike Put32, which appends; the caller must make sure that they
// exist.
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i) & 0xFF);
}

// Sums big-endian 32-bit words, wrapping on overflow, with a short last word filled up with zeros.
// The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t CheckSum(std::string_view table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j)
      word = word << 8 | (i + j < table.size() ? static_cast<unsigned char>(table[i + j]) : 0u);
    sum += word;
  }
  return sum;
}

// Thousandths of an em, truncated toward zero.
int Thousandths(int units, int units_per_em) { return units * 1000 / units_per_em; }

// The PostScript name (name 6) of the naming table, in its Macintosh Roman or
// its Windows UTF-16 form; only the characters a PDF name may hold plainly.
std::string PostScriptName(const Reader& name) {
  const std::uint16_t count = name.U16(2), strings = name.U16(4);
  std::string out;
  // Stops at the first record that yields a usable character; a record whose characters are all
  // filtered out leaves `out` empty and the search goes on.
  for (std::uint16_t i = 0; i < count && out.empty(); ++i) {
    const std::size_t rec = 6 + 12 * static_cast<std::size_t>(i);
    const std::uint16_t platform = name.U16(rec), id = name.U16(rec + 6);
    const std::uint16_t length = name.U16(rec + 8), offset = name.U16(rec + 10);
    if (id != 6 || (platform != 1 && platform != 3)) continue;
    const std::size_t start = static_cast<std::size_t>(strings) + offset;
    const int step = platform == 3 ? 2 : 1;
    // Steps by two bytes for UTF-16 and one for Roman; an odd byte left at the end of a UTF-16
    // name is ignored.
    for (std::size_t k = 0; k + static_cast<std::size_t>(step) <= length; k += static_cast<std::size_t>(step)) {
      const std::uint32_t c = step == 2 ? name.U16(start + k) : name.U(start + k, 1);
      if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", static_cast<int>(c))) out += static_cast<char>(c);
    }
  }
  return out.empty() ? "Font" : out;
}

}  // namespace

TrueTypeFont::TrueTypeFont(const std::filesystem::path& file, int index) {
  try {
    MappedFile mapped(file);
    data_.assign(mapped.bytes());
  } catch (const FileError& e) {
    // Turns a file error into the font's own error type, so that callers handle one kind for an
    // unreadable and a malformed font.
    throw FontFileError(e.what());
  }
  const Reader all{data_};
  std::size_t directory = 0;
  // A collection starts with a list of directory offsets, one for each face. For a plain font file
  // the directory is at 0 and `index` is ignored.
  if (all.U32(0) == Tag("ttcf")) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= all.U32(8))
      throw FontFileError("The font collection has no face " + std::to_string(index) + ".");
    directory = all.U32(12 + 4 * static_cast<std::size_t>(index));
  }
  const std::uint32_t version = all.U32(directory);
  if (version != 0x00010000 && version != Tag("true")) throw FontFileError("The font has no TrueType outlines.");
  const std::uint16_t count = all.U16(directory + 4);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = directory + 12 + 16 * static_cast<std::size_t>(i);
    Table t{all.U32(rec), all.U32(rec + 8), all.U32(rec + 12)};
    // Table offsets count from the start of the whole file, even inside a collection. The sum is
    // taken in 64 bits because two large 32-bit values could wrap and pass the check.
    if (static_cast<std::uint64_t>(t.offset) + t.length > data_.size())
      throw FontFileError("The font file is cut short.");
    tables_.push_back(t);
  }
  // The dereferences of Find below, and those in GlyphOffset and Subset, rely on this loop having
  // thrown if one of these tables is absent.
  for (const char* needed : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap"}) {
    char tag[5];
    std::memcpy(tag, needed, 5);
    if (!Find(tag)) throw FontFileError(std::string("The font has no \"") + needed + "\" table.");
  }
  const Reader head{Bytes(*Find("head"))}, hhea{Bytes(*Find("hhea"))}, maxp{Bytes(*Find("maxp"))};
  units_per_em_ = head.U16(18);
  if (units_per_em_ == 0) throw FontFileError("The font has no em size.");
  for (int i = 0; i < 4; ++i) bbox_[i] = Thousandths(head.S16(36 + 2 * static_cast<std::size_t>(i)), units_per_em_);
  long_offsets_ = head.S16(50) != 0;
  ascent_ = Thousandths(hhea.S16(4), units_per_em_);
  descent_ = Thousandths(hhea.S16(6), units_per_em_);
  // The ascent stands in for the capital height unless an OS/2 table of version 2 or later, long
  // enough to hold the field at byte 88, supplies it.
  cap_height_ = ascent_;
  if (const Table* os2 = Find("OS/2"); os2 && os2->length >= 90) {
    const Reader r{Bytes(*os2)};
    if (r.U16(0) >= 2) cap_height_ = Thousandths(r.S16(88), units_per_em_);
  }
  if (const Table* post = Find("post"); post && post->length >= 16) {
    const Reader r{Bytes(*post)};
    // Takes only the whole part of a 16.16 fixed-point angle, which rounds downward: -12.5 is
    // stored as 0xFFF38000 and reads as -13.
    italic_angle_ = r.S16(4);
    fixed_pitch_ = r.U32(12) != 0;
  }
  if (const Table* name = Find("name")) name_ = PostScriptName(Reader{Bytes(*name)});
  glyph_count_ = maxp.U16(4);
  const std::uint16_t metrics = hhea.U16(34);
  const Reader hmtx{Bytes(*Find("hmtx"))};
  advances_.resize(static_cast<std::size_t>(glyph_count_));
  // Glyphs past the last full metric entry share its advance, as monospaced fonts often use. With
  // 3 entries, glyph 10 reads entry 2, at byte 8.
  for (int g = 0; g < glyph_count_; ++g)
    advances_[static_cast<std::size_t>(g)] =
        metrics == 0 ? 0 : hmtx.U16(4 * static_cast<std::size_t>(std::min<int>(g, metrics - 1)));

  // The Unicode map: a format 4 table of the Windows Unicode or the Unicode
  // platform.
  const Reader cmap{Bytes(*Find("cmap"))};
  std::size_t chosen = 0;
  // A Windows Unicode table replaces an earlier choice, while a Unicode platform table is taken
  // only when nothing has been chosen yet. Offset 0 can mean "none" because the cmap header itself
  // lies there.
  for (std::uint16_t i = 0, n = cmap.U16(2); i < n; ++i) {
    const std::size_t rec = 4 + 8 * static_cast<std::size_t>(i);
    const std::uint16_t platform = cmap.U16(rec), encoding = cmap.U16(rec + 2);
    const std::uint32_t offset = cmap.U32(rec + 4);
    if (cmap.U16(offset) != 4) continue;
    if ((platform == 3 && encoding == 1) || (platform == 0 && chosen == 0)) chosen = offset;
  }
  bmp_.assign(0x10000, 0);
  if (chosen == 0) return;  // every character is the missing glyph
  // The segment count is stored doubled. Four parallel arrays of 16-bit values follow the 14-byte
  // header, with two padding bytes after the first. For 3 segments at `chosen` 20, they start at
  // 34, 42, 48 and 54.
  const std::size_t segments = cmap.U16(chosen + 6) / 2;
  const std::size_t ends = chosen + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                    ranges = deltas + 2 * segments;
  for (std::size_t s = 0; s < segments; ++s) {
    const std::uint32_t end = cmap.U16(ends + 2 * s), start = cmap.U16(starts + 2 * s);
    const std::uint16_t delta = cmap.U16(deltas + 2 * s), range = cmap.U16(ranges + 2 * s);
    // `c` is 32 bits wide so that it can pass an `end` of 0xFFFF and stop; 0xFFFF itself is left
    // unmapped.
    for (std::uint32_t c = start; c <= end && c < 0xFFFF; ++c) {
      std::uint16_t glyph = 0;
      if (range == 0) {
        // The addition is meant to wrap at 16 bits, which lets a delta act as negative: 0x20 +
        // 0xFFE3 = 0x10003 becomes glyph 3.
        glyph = static_cast<std::uint16_t>(c + delta);
      } else {
        // A nonzero range is a byte distance from its own position in the array to the glyph list.
        // For segment 1 with range 4, the third character is read at `ranges` + 2 + 4 + 4. A 0
        // found there means no glyph, so delta is not added.
        const std::uint16_t g = cmap.U16(ranges + 2 * s + range + 2 * (c - start));
        glyph = g == 0 ? 0 : static_cast<std::uint16_t>(g + delta);
      }
      // Glyph numbers beyond the font's count become 0, so a mapped number can index the advances
      // and the `used` list.
      bmp_[c] = glyph < glyph_count_ ? glyph : 0;
    }
  }
}

const TrueTypeFont::Table* TrueTypeFont::Find(const char (&tag)[5]) const {
  const std::uint32_t want = Tag(tag);
  for (const Table& t : tables_)
    if (t.tag == want) return &t;
  return nullptr;
}

// The map covers only the first 0x10000 codes; higher ones get the missing glyph.
std::uint16_t TrueTypeFont::GlyphOf(char32_t code) const { return code < 0x10000 ? bmp_[code] : 0; }

// In thousandths of an em: an advance of 1229 units at 2048 to the em gives 600. A glyph number
// out of range has width 0.
int TrueTypeFont::Width(std::uint16_t glyph) const {
  return glyph < advances_.size() ? Thousandths(advances_[glyph], units_per_em_) : 0;
}

// Short tables store half the offset. `glyph` may equal the glyph count, since one extra entry
// marks the end of the last outline; for the same reason an offset equal to the table's length is
// accepted.
std::uint32_t TrueTypeFont::GlyphOffset(int glyph) const {
  const Reader loca{Bytes(*Find("loca"))};
  const std::uint32_t at = long_offsets_ ? loca.U32(4 * static_cast<std::size_t>(glyph))
                                         : 2u * loca.U16(2 * static_cast<std::size_t>(glyph));
  if (at > Find("glyf")->length) throw FontFileError("The font's glyph table is cut short.");
  return at;
}

// `used` is indexed by glyph number, not by character, and may be shorter or longer than the glyph
// count.
std::string TrueTypeFont::Subset(const std::vector<bool>& used) const {
  const std::string_view glyf = Bytes(*Find("glyf"));
  const Reader outlines{glyf};
  // The glyphs to keep: the used ones, glyph 0, and every part of a
  // composite glyph kept (parts may be composite themselves).
  std::vector<bool> keep(static_cast<std::size_t>(glyph_count_), false);
  std::vector<int> todo{0};
  for (std::size_t g = 0; g < used.size() && g < keep.size(); ++g)
    if (used[g]) todo.push_back(static_cast<int>(g));
  while (!todo.empty()) {
    const int g = todo.back();
    todo.pop_back();
    // Skipping glyphs already kept also ends the walk when composites share parts or refer to each
    // other in a circle.
    if (g >= glyph_count_ || keep[static_cast<std::size_t>(g)]) continue;
    keep[static_cast<std::size_t>(g)] = true;
    const std::uint32_t at = GlyphOffset(g), end = GlyphOffset(g + 1);
    // An empty outline, such as a space, has equal offsets and no header to read. A negative
    // contour count marks a composite, whose part list follows the 10-byte header.
    if (end <= at || outlines.S16(at) >= 0) continue;
    std::size_t p = at + 10;
    for (;;) {
      const std::uint16_t flags = outlines.U16(p);
      todo.push_back(outlines.U16(p + 2));
      // Each part has flags and a glyph number, then two arguments of two bytes or one byte each,
      // then an optional transform of 2, 4 or 8 bytes. The exact size matters because the next
      // part starts right after; flag 0x0020 says that there is one.
      p += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008)
        p += 2;
      else if (flags & 0x0040)
        p += 4;
      else if (flags & 0x0080)
        p += 8;
      if (!(flags & 0x0020)) break;
    }
  }
  std::string new_glyf, new_loca;
  // Dropped glyphs keep their entry but get zero length, so the numbers still fit the copied cmap
  // and hmtx tables. Keeping glyphs 0 (50 bytes, padded to 52) and 2 (10, padded to 12) of three
  // gives offsets 0, 52, 52, 64. The padding also keeps halved short offsets exact.
  for (int g = 0; g <= glyph_count_; ++g) {
    if (long_offsets_)
      Put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
    else
      Put16(new_loca, static_cast<std::uint32_t>(new_glyf.size() / 2));
    if (g == glyph_count_ || !keep[static_cast<std::size_t>(g)]) continue;
    const std::uint32_t at = GlyphOffset(g), end = GlyphOffset(g + 1);
    if (end > at) new_glyf.append(glyf.substr(at, end - at));
    while (new_glyf.size() % 4) new_glyf += '\0';
  }

  // The tables a PDF reader uses to draw the glyphs, in tag order.
  struct Out {
    std::uint32_t tag;
    std::string bytes;
  };
  std::vector<Out> out;
  for (const Table& t : tables_) {
    static const char* const kKept[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                        "hmtx", "loca", "maxp", "name", "post", "prep"};
    bool wanted = false;
    for (const char* k : kKept) {
      char tag[5];
      std::memcpy(tag, k, 5);
      wanted = wanted || Tag(tag) == t.tag;
    }
    if (!wanted) continue;
    if (t.tag == Tag("glyf"))
      out.push_back({t.tag, new_glyf});
    else if (t.tag == Tag("loca"))
      out.push_back({t.tag, new_loca});
    else
      out.push_back({t.tag, std::string(Bytes(t))});
    // The head table holds a checksum of the whole file at byte 8. It must be zero while the sums
    // below are taken and is filled in last.
    if (t.tag == Tag("head") && out.back().bytes.size() >= 12) Set32(out.back().bytes, 8, 0);
  }
  std::sort(out.begin(), out.end(), [](const Out& a, const Out& b) { return a.tag < b.tag; });
  std::string file;
  const std::uint16_t n = static_cast<std::uint16_t>(out.size());
  // Finds the largest power of two not above `n` for the directory's binary search fields. With 13
  // tables, `power` is 8 and `log2` 3, so the fields are 128, 3 and 80.
  std::uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) {
    power = static_cast<std::uint16_t>(power * 2);
    ++log2;
  }
  Put32(file, 0x00010000);
  Put16(file, n);
  Put16(file, power * 16u);
  Put16(file, log2);
  Put16(file, n * 16u - power * 16u);
  std::size_t offset = 12 + 16 * static_cast<std::size_t>(n), head_at = 0;
  for (const Out& t : out) {
    Put32(file, t.tag);
    Put32(file, CheckSum(t.bytes));
    Put32(file, static_cast<std::uint32_t>(offset));
    Put32(file, static_cast<std::uint32_t>(t.bytes.size()));
    if (t.tag == Tag("head")) head_at = offset;
    // Rounds up to a multiple of 4, matching the padding written in the next loop, while the
    // directory records the unpadded length: 54 bytes take up 56.
    offset += (t.bytes.size() + 3) / 4 * 4;
  }
  for (const Out& t : out) {
    file += t.bytes;
    while (file.size() % 4) file += '\0';
  }
  // With this value in the zeroed field, the finished file sums to 0xB1B0AFBA, as the format
  // requires. It must come after all other bytes are final. A table never starts at 0, so 0 means
  // no head table was written.
  if (head_at) Set32(file, head_at + 8, 0xB1B0AFBAu - CheckSum(file));
  return file;
}

}  // namespace pm
