// A day's full print: the print file of a 1000-report day through the PCL
// page writer and through the driver page renderer (on a canvas that draws
// nothing), in each layout. Both should stream page by page and convert the
// whole day in well under a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print/canvas.h"
#include "print/column_split.h"
#include "print/page_renderer.h"
#include "print/pcl_writer.h"
#include "sample_day.h"
#include "store/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class PrintFolder {
 public:
  explicit PrintFolder(int reports) {
    pm::SampleOptions o;
    o.reports = reports;
    pm::OutFile out(prn());
    out.Write(pm::SampleReportText(o));
    out.Close();
  }
  fs::path prn() const { return dir_.path() / "Pacemark.PRN"; }
  fs::path pcl() const { return dir_.path() / "Pacemark.PCL"; }

 private:
  pm::test::TempDir dir_;
};

// A printer of 600 dpi on letter paper that keeps nothing.
class NullCanvas : public pm::Canvas {
 public:
  void SetOrientation(pm::Orientation o) override { landscape_ = o == pm::Orientation::Landscape; }
  int PrintableWidth() override { return landscape_ ? 6434 : 4934; }
  int PrintableHeight() override { return landscape_ ? 4934 : 6434; }
  int Resolution() override { return 600; }
  void BeginDoc() override {}
  void SetFont(const std::string&, int, bool) override {}
  void TextOut(int x, int y, std::string_view text) override {
    benchmark::DoNotOptimize(x + y + text.size());
    ++lines;
  }
  void NewPage() override { ++pages; }
  void EndDoc() override {}
  long lines = 0, pages = 0;

 private:
  bool landscape_ = false;
};

const PrintFolder& Day() {
  static const PrintFolder day(1000);
  return day;
}

void BM_PclPrintFile(benchmark::State& state, char layout) {
  for (auto _ : state) pm::PclPrintFile(Day().prn(), Day().pcl(), layout, false, false);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(Day().prn())));
}

void BM_WinPrintFile(benchmark::State& state, char layout) {
  NullCanvas canvas;
  for (auto _ : state) pm::WinPrintFile(Day().prn(), layout, canvas);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(Day().prn())));
  state.counters["sheets/run"] = benchmark::Counter(static_cast<double>(canvas.pages) / state.iterations());
}

// The column split of the most blocks a page holds: 240 blocks of one line.
void BM_ChooseSplit240Blocks(benchmark::State& state) {
  std::vector<pm::Block> blocks;
  for (int i = 0; i < 240; ++i) blocks.push_back(pm::Block{{2 * i}});
  for (auto _ : state) benchmark::DoNotOptimize(pm::ChooseSplit(blocks, 4));
}

BENCHMARK(BM_ChooseSplit240Blocks)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PclPrintFile, J, 'J')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PclPrintFile, H, 'H')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PclPrintFile, G, 'G')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WinPrintFile, J, 'J')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WinPrintFile, H, 'H')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WinPrintFile, G, 'G')->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
