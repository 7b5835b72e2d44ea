// Writes the seed inputs of every fuzz target, small, from the sample-day
// generator and the built-in schedule list:  make-fuzz-seeds DIR
// (DIR/<target>/<seed>).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sample_day.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& dir, const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir / target);
  std::ofstream(dir / target / name, std::ios::binary) << bytes;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first report of type `letter` in `text`, or "".
std::string FirstReport(const std::string& text, char letter) {
  for (std::size_t at = text.find("@"); at != std::string::npos; at = text.find("@", at + 1)) {
    if (at == 0 || (text[at - 1] != '\f' && text[at - 1] != '\x02') || text[at + 1] != letter) continue;
    std::size_t end = text.find("\f@", at + 1);
    std::size_t stx = text.find("\x02@", at + 1);
    if (stx < end) end = stx;
    return text.substr(at - 1, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-fuzz-seeds DIR SCHEDULE_LIST\n");
    return 2;
  }
  const fs::path dir = argv[1];
  pm::SampleOptions small;
  small.reports = 4;
  const std::string text = pm::SampleReportText(small);
  const std::string head = text.substr(0, 12000);

  fs::create_directories(dir);
  pm::WriteSampleDataFile(dir / "data.tmp", small);
  const std::string dat = Slurp(dir / "data.tmp");
  fs::remove(dir / "data.tmp");
  Put(dir, "data_file", "day", dat);
  Put(dir, "data_file", "short", dat.substr(0, 4096 + 1000));

  Put(dir, "line_reader", "day", head);
  Put(dir, "line_reader", "ends",
      "a\r\nb\nc\rd\x1A"
      "e\r\n\x1A"
      "f");
  Put(dir, "split_join", "day", std::string(1, '\x07') + head);
  Put(dir, "split_join", "repeats", std::string(1, '\x12') + "x\r\n\f@A1xTam01\r\na\r\n\f@a1xtam01\r\nb\r\n");
  Put(dir, "print", "day", std::string(1, '\x63') + head);
  Put(dir, "print", "landscape", std::string(1, '\x28') + head.substr(0, 3000));
  // Numbers beyond what a printer takes, as report text can hold them: the
  // PCL writer passes them through and the preview's reader must clamp them.
  Put(dir, "print", "big_numbers",
      std::string(1, '\x63') + "\x1B&a99999999999V\x1B(s0.0000000001Htext\r\n\x1B&a2147483000Htext\r\n");
  Put(dir, "cp437", "day", head.substr(0, 2000));

  Put(dir, "settings", "defaults", "0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n");
  Put(dir, "settings", "short", "0000\r\nE\r\n");

  const std::string schedule = Slurp(argv[2]);
  Put(dir, "schedule", "list", std::string("\x20\x40\x00\x01", 4) + schedule);
  Put(dir, "schedule", "few", std::string("\x05\x08\x01\x02", 4) + schedule.substr(0, 400));

  const std::string a = FirstReport(pm::SampleReportText(pm::SampleOptions{}), 'A');
  Put(dir, "reprice", "a_report", a);
  std::string scratched = a;
  // Scratch the first odds row: a "!" in its name column.
  const std::size_t row = scratched.find("\r\n", scratched.find("\xC2\xC4\xC4\xC4\xC4\xC2")) + 2;
  if (row > 1 && row < scratched.size()) scratched[row + 1] = '!';
  Put(dir, "reprice", "scratched", scratched);
  return 0;
}
