#include "store/data_file.h"

#include <array>

#include "store/day_date.h"
#include "store/files.h"

namespace pm {
namespace {

constexpr unsigned char kIdentifierMark = 0x01;  // text byte of a stored 0xEF

// Fills `block` from `in`; returns the bytes read, short only at the end.
std::size_t ReadBlock(InFile& in, unsigned char* block) {
  std::size_t got = 0;
  while (got < kDataBlockSize) {
    std::size_t n = in.Read(block + got, kDataBlockSize - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Turns stored bytes into text bytes, carrying an identifier field that runs
// across the end of one block into the next.
class BlockDecoder {
 public:
  explicit BlockDecoder(std::string_view user_id) {
    for (std::size_t i = 0; i < id_.size(); ++i) id_[i] = i < user_id.size() ? user_id[i] : '0';
  }

  void Decode(unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char t = TransformByte(bytes[i]);
      if (t == kIdentifierMark) position_ = 1;
      if (position_ > 0) {
        bytes[i] = static_cast<unsigned char>(id_[position_ - 1]);
        position_ = position_ == id_.size() ? 0 : position_ + 1;
      } else {
        bytes[i] = t;
      }
    }
  }

 private:
  std::array<char, 4> id_{};
  std::size_t position_ = 0;  // 1..4 inside a field, 0 outside
};

}  // namespace

DecodeResult DecodeDataFile(const std::filesystem::path& dat, const std::filesystem::path& txt,
                            std::string_view user_id,
                            const std::function<void(const std::string& race_date)>& on_header) {
  InFile in(dat);
  std::array<unsigned char, kDataBlockSize> block{};
  in.ReadExactly(block.data(), block.size());

  DecodeResult r;
  r.blocks_expected = static_cast<std::uint32_t>(block[0] | (block[1] << 8));
  r.day_number = static_cast<std::uint16_t>(block[2] | (block[3] << 8));
  r.race_date = RaceDateLabel(r.day_number);
  if (on_header) on_header(r.race_date);

  ReplaceFile out(txt);
  BlockDecoder decoder(user_id);
  // A file that ends early is decoded as far as it goes: a partial last
  // block is kept as it stands, and nothing stands in for missing blocks.
  for (std::uint32_t i = 0; i < r.blocks_expected; ++i) {
    const std::size_t got = ReadBlock(in, block.data());
    decoder.Decode(block.data(), got);
    out.Write(block.data(), got);
    if (got < kDataBlockSize) break;
    ++r.blocks_found;
  }
  out.Commit();
  return r;
}

std::string ShortDataFileMessage(const DecodeResult& r) {
  if (r.blocks_found >= r.blocks_expected) return "";
  return "Data file is shorter than its header says: " + std::to_string(r.blocks_expected) +
         " blocks expected, " + std::to_string(r.blocks_found) + " found";
}

}  // namespace pm
