// Decoding the daily data file into the report text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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
