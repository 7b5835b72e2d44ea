// Data file decoding: any bytes decode or fail with the file error; a
// failure leaves the report text as it was, and a decoded text is a whole
// number of blocks with the identifier stamped in.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "store/data_file.h"
#include "store/file_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto dat = pm::fuzz::WriteScratch("Pacemark.DAT", bytes);
  const auto txt = pm::fuzz::WriteScratch("Pacemark.TXT", "the text before");
  try {
    std::string label;
    pm::DecodeResult r = pm::DecodeDataFile(dat, txt, "AB12", [&](const std::string& l) { label = l; });
    PM_FUZZ_CHECK(label == r.race_date);
    PM_FUZZ_CHECK(r.blocks_found <= r.blocks_expected);
    // Every stored byte becomes one text byte, as far as the header's
    // blocks go; an identifier mark never survives the stamping.
    const std::string text = pm::fuzz::ReadScratch(txt);
    const std::size_t stored = size - pm::kDataBlockSize;
    const std::size_t announced = std::size_t(r.blocks_expected) * pm::kDataBlockSize;
    PM_FUZZ_CHECK(text.size() == std::min(stored, announced));
    PM_FUZZ_CHECK(text.find('\x01') == std::string::npos);
  } catch (const pm::FileError&) {
    PM_FUZZ_CHECK(pm::fuzz::ReadScratch(txt) == "the text before");
  }
  return 0;
}
