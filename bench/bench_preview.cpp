// Opening the print preview of a 1000-report day with every report checked:
// the session's preview job (the stamped print file, and in a PCL mode the
// writer's stream read back) and the preview widget drawing every page, in
// a driver mode and in a PCL mode. It should open in well under a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrintPreviewWidget>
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
    QPrintPreviewWidget widget(&printer);
    std::string failure;
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* p) { PaintPreview(*preview, p, failure); });
    widget.updatePreview();
    pages = widget.pageCount();
    if (!failure.empty()) state.SkipWithError(failure.c_str());
  }
  state.counters["pages"] = pages;
}

BENCHMARK_CAPTURE(BM_OpenPreview, win_portrait_7pt, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPreview, win_landscape_7pt, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPreview, pcl_portrait_10pt, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPreview, pcl_landscape_6pt, 7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
