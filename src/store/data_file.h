// Decoding the daily data file into the report text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "store/files.h"

namespace pm {

constexpr std::size_t kDataBlockSize = 4096;

struct DecodeResult {
  std::uint16_t day_number = 0;
  std::string race_date;              // RaceDateLabel(day_number)
  std::uint32_t blocks_expected = 0;  // N of the header
  std::uint32_t blocks_found = 0;     // data blocks actually decoded
};

// The byte transform of the data blocks (its own inverse).
inline unsigned char TransformByte(unsigned char s) { return static_cast<unsigned char>(((s << 4) | (s >> 4)) ^ 0xFF); }

// Turns stored bytes into text bytes in place, stamping the identifier into
// every field, and carries a field that runs across the end of one call's
// bytes into the next. Identifier fields are rare, so the bytes between them
// go through a loop the compiler vectorises.
class DataDecoder {
 public:
  explicit DataDecoder(std::string_view user_id);
  void Decode(unsigned char* bytes, std::size_t n);

 private:
  char id_[4];
  std::size_t position_ = 0;  // 1..4 inside a field, 0 outside
};

// The header block of the data file `in` has just opened: N and the race
// day. Throws FileError ("Read beyond end of file" when there is none).
DecodeResult ReadDataHeader(InFile& in);
// Decodes the data blocks after the header that `in` has read into `out`
// (not committed), counting them in `r`, as DecodeDataFile does.
void DecodeDataBlocks(InFile& in, OutFile& out, std::string_view user_id, DecodeResult& r);

// The report text of a data file decoded on its way out, without being
// written: its bytes from `begin` to `end` (offsets in the text, which starts
// after the header block), fetched with `read_at` (bytes of the data file at
// an offset; fewer only at its end). It starts outside any identifier field,
// as every line of the text does: the LF before a line is never part of one.
class DecodedText : public ByteSource {
 public:
  using ReadAt = std::function<std::size_t(void* buffer, std::size_t n, std::uint64_t offset)>;
  DecodedText(ReadAt read_at, std::string_view user_id, std::uint64_t begin, std::uint64_t end);
  std::size_t Read(void* buffer, std::size_t n) override;
  // The text's offset of the next byte (`end`, or less where the file ended).
  std::uint64_t position() const { return position_; }

 private:
  ReadAt read_at_;
  DataDecoder decoder_;
  std::uint64_t position_, end_;
};

// Decodes `dat` into `txt`, stamping the 4-character `user_id` into every
// identifier field. Streams in large blocks. `on_header` (may be empty) is
// called with the race date label before the report text is created, so the
// caller shows the date even when writing fails. A file shorter than its
// header says is decoded as far as its blocks go (blocks_found < expected).
// Throws FileError.
DecodeResult DecodeDataFile(const std::filesystem::path& dat, const std::filesystem::path& txt,
                            std::string_view user_id,
                            const std::function<void(const std::string& race_date)>& on_header = {});

// The user's warning for a short data file, or "" when it was whole.
std::string ShortDataFileMessage(const DecodeResult& r);

}  // namespace pm
