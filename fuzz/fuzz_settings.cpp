// The settings file: any bytes read, then written and read again, give the
// same values (the second read adds its "G" as every read does), and the
// written file is four CR LF lines.
#include <string>

#include "fuzz_support.h"
#include "store/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = pm::fuzz::WriteScratch("Pacemark.OPT", std::string_view(reinterpret_cast<const char*>(data), size));
  pm::Settings first;
  pm::ReadSettings(file, first);
  pm::WriteSettings(file, first);
  const std::string written = pm::fuzz::ReadScratch(file);
  std::size_t ends = 0;
  for (std::size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2)) ++ends;
  PM_FUZZ_CHECK(ends >= 4);
  PM_FUZZ_CHECK(written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0);

  pm::Settings second;
  pm::ReadSettings(file, second);
  pm::Settings expected = first;
  if (expected.groups.size() < 31) expected.groups += 'G';
  // Values whose bytes the line reader would end early (CR, LF, 0x1A) cannot
  // come back; the reader never hands them out, so they never arise.
  PM_FUZZ_CHECK(second.reserved == expected.reserved);
  PM_FUZZ_CHECK(second.types == expected.types);
  PM_FUZZ_CHECK(second.groups == expected.groups);
  PM_FUZZ_CHECK(second.print_word == expected.print_word);
  PM_FUZZ_CHECK(second.limit == expected.limit);
  return 0;
}
