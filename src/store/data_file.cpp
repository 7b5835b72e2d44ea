#include "store/data_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "store/day_date.h"
#include "store/files.h"

namespace pm {
namespace {

constexpr unsigned char kStoredMark = 0xEF;  // stored byte of the text byte 0x01
constexpr std::size_t kReadSize = 1 << 20;   // 256 data blocks per read

// Reads until `n` bytes are in or the file ends; returns the count.
std::size_t ReadFull(InFile& in, unsigned char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    std::size_t r = in.Read(buffer + got, n - got);
    if (r == 0) break;
    got += r;
  }
  return got;
}

// The transform over a run with no identifier field: straight-line code on
// whole words that the compiler turns into vector instructions.
void TransformRun(unsigned char* p, std::size_t n) {
  constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    w = ~(((w & kLow) << 4) | ((w >> 4) & kLow));
    std::memcpy(p + i, &w, 8);
  }
  for (; i < n; ++i) p[i] = TransformByte(p[i]);
}

}  // namespace

DataDecoder::DataDecoder(std::string_view user_id) {
  for (std::size_t i = 0; i < 4; ++i) id_[i] = i < user_id.size() ? user_id[i] : '0';
}

void DataDecoder::Decode(unsigned char* bytes, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    // Inside a field: the identifier's characters, a mark starting it again.
    while (position_ > 0 && i < n) {
      if (bytes[i] == kStoredMark) position_ = 1;
      bytes[i++] = static_cast<unsigned char>(id_[position_ - 1]);
      position_ = position_ == 4 ? 0 : position_ + 1;
    }
    if (i >= n) break;
    const void* mark = std::memchr(bytes + i, kStoredMark, n - i);
    const std::size_t end = mark ? static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - bytes) : n;
    TransformRun(bytes + i, end - i);
    i = end;
    if (mark) position_ = 1;
  }
}

DecodeResult ReadDataHeader(InFile& in) {
  std::array<unsigned char, kDataBlockSize> block{};
  in.ReadExactly(block.data(), block.size());
  DecodeResult r;
  r.blocks_expected = static_cast<std::uint32_t>(block[0] | (block[1] << 8));
  r.day_number = static_cast<std::uint16_t>(block[2] | (block[3] << 8));
  r.race_date = RaceDateLabel(r.day_number);
  return r;
}

void DecodeDataBlocks(InFile& in, OutFile& out, std::string_view user_id, DecodeResult& r) {
  DataDecoder decoder(user_id);
  // A file that ends early is decoded as far as it goes: a partial last
  // block is kept as it stands, and nothing stands in for missing blocks.
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadSize]);
  std::uint64_t left = static_cast<std::uint64_t>(r.blocks_expected) * kDataBlockSize;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadSize));
    const std::size_t got = ReadFull(in, buffer.get(), want);
    decoder.Decode(buffer.get(), got);
    out.Write(buffer.get(), got);
    r.blocks_found += static_cast<std::uint32_t>(got / kDataBlockSize);
    if (got < want) break;
    left -= got;
  }
}

DecodeResult DecodeDataFile(const std::filesystem::path& dat, const std::filesystem::path& txt,
                            std::string_view user_id,
                            const std::function<void(const std::string& race_date)>& on_header) {
  InFile in(dat);
  DecodeResult r = ReadDataHeader(in);
  if (on_header) on_header(r.race_date);
  ReplaceFile out(txt);
  DecodeDataBlocks(in, out, user_id, r);
  out.Commit();
  return r;
}

DecodedText::DecodedText(ReadAt read_at, std::string_view user_id, std::uint64_t begin, std::uint64_t end)
    : read_at_(std::move(read_at)), decoder_(user_id), position_(begin), end_(end) {}

std::size_t DecodedText::Read(void* buffer, std::size_t n) {
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - std::min(position_, end_)));
  auto* p = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < n) {
    const std::size_t r = read_at_(p + got, n - got, kDataBlockSize + position_ + got);
    if (r == 0) break;
    got += r;
  }
  decoder_.Decode(p, got);
  position_ += got;
  if (got < n) end_ = position_;  // the file ends here
  return got;
}

std::string ShortDataFileMessage(const DecodeResult& r) {
  if (r.blocks_found >= r.blocks_expected) return "";
  return "Data file is shorter than its header says: " + std::to_string(r.blocks_expected) + " blocks expected, " +
         std::to_string(r.blocks_found) + " found";
}

}  // namespace pm
