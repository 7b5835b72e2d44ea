// make-sample-day: writes a sample day's data file into a working folder, or
// its plain report text into a file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "sample_day.h"
#include "store/files.h"

namespace {

constexpr const char* kUsage =
    "usage: make-sample-day WORKDIR [--reports N] [--day D] [--seed S]\n"
    "       make-sample-day --text FILE [--reports N] [--day D] [--seed S]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Takes plain decimal digits only. The first-character test turns away null, empty text, blanks
// and signs, some of which strtoul would accept, so "-1" cannot wrap round to a huge value; the
// end test turns away "12x". `out` is written only on success.
bool ParseNumber(const char* text, unsigned long max, unsigned long& out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (*end != '\0' || v > max) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pm::SampleOptions options;
  std::string folder, text_file;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long n = 0;
    if (a == "--reports") {
      if (!ParseNumber(value, 100000, n)) return Usage();
      options.reports = static_cast<int>(n);
      // The value was read through argv[i + 1], so step over it, or the next turn would take it
      // for the folder.
      ++i;
    } else if (a == "--day") {
      if (!ParseNumber(value, 65535, n)) return Usage();
      options.day = static_cast<std::uint16_t>(n);
      ++i;
    } else if (a == "--seed") {
      if (!ParseNumber(value, 0xFFFFFFFFul, n)) return Usage();
      options.seed = static_cast<unsigned>(n);
      ++i;
    } else if (a == "--text") {
      if (value == nullptr || !text_file.empty()) return Usage();
      text_file = value;
      ++i;
    } else if (!a.empty() && a[0] != '-' && folder.empty()) {
      folder = argv[i];
    } else {
      return Usage();
    }
  }
  // Equal emptiness means that both targets were given or neither; exactly one must be set before
  // anything is written.
  if (folder.empty() == text_file.empty()) return Usage();
  try {
    if (!text_file.empty()) {
      pm::OutFile out(text_file);
      out.Write(pm::SampleReportText(options));
      out.Close();
    } else {
      pm::LayOutSampleFolder(folder, options);
    }
  } catch (const std::exception& e) {
    // A failure while writing exits with 1, apart from the 2 that Usage returns for a bad command
    // line.
    std::fprintf(stderr, "make-sample-day: %s\n", e.what());
    return 1;
  }
  return 0;
}
