// Opening the print preview of a 1000-report day with every report checked,
// up to its first page painted: the session's preview job (the stamped print
// file, and in a PCL mode the writer's stream read back), the page layout
// for the page count, and the first page drawn at screen size. Then turning
// to a page not painted yet. The preview should open in 0.2 s at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrinter>

#include <memory>
#include <string>

#include "app/session.h"
#include "sample_day.h"
#include "support/temp_dir.h"
#include "ui/print_preview.h"

namespace {

class Day {
 public:
  Day() {
    pm::SampleOptions o;
    o.reports = 1000;
    pm::LayOutSampleFolder(dir_.path(), o);
    pm::SessionEnv env;
    env.working_folder = dir_.path();
    session_ = std::make_unique<pm::Session>(env);
    session_->StartUp();
    session_->CheckAll();
  }
  pm::Session& session() { return *session_; }

 private:
  pm::test::TempDir dir_;
  std::unique_ptr<pm::Session> session_;
};

Day& TheDay() {
  static Day day;
  return day;
}

void BM_OpenPreview(benchmark::State& state, int mode) {
  pm::Session& s = TheDay().session();
  s.SetJobPrintMode(mode);
  int pages = 0;
  for (auto _ : state) {
    std::unique_ptr<pm::JobPreview> preview = s.PreviewCheckedReports(pm::StampNow());
    QPrinter printer(QPrinter::HighResolution);
    SetUpPreviewPrinter(printer, *preview, nullptr);
    std::string failure;
    PreviewPages widget(*preview, printer, failure);
    widget.resize(700, 880);
    benchmark::DoNotOptimize(widget.grab());  // the first page painted
    pages = widget.pageCount();
    if (!failure.empty()) state.SkipWithError(failure.c_str());
  }
  state.counters["pages"] = pages;
}

// One page turn: a page painted that no cache holds.
void BM_TurnPage(benchmark::State& state, int mode) {
  pm::Session& s = TheDay().session();
  s.SetJobPrintMode(mode);
  std::unique_ptr<pm::JobPreview> preview = s.PreviewCheckedReports(pm::StampNow());
  QPrinter printer(QPrinter::HighResolution);
  SetUpPreviewPrinter(printer, *preview, nullptr);
  std::string failure;
  PreviewPages widget(*preview, printer, failure);
  widget.resize(700, 880);
  int page = 1;
  for (auto _ : state) {
    page = page + 7 > widget.pageCount() ? 1 : page + 7;
    widget.setCurrentPage(page);
    benchmark::DoNotOptimize(widget.grab());
  }
  if (!failure.empty()) state.SkipWithError(failure.c_str());
}

BENCHMARK_CAPTURE(BM_OpenPreview, win_portrait_7pt, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPreview, win_landscape_7pt, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPreview, pcl_portrait_10pt, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPreview, pcl_landscape_6pt, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TurnPage, win_portrait_7pt, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TurnPage, pcl_portrait_10pt, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
