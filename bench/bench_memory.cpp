// Peak memory of the readers on input built to hurt: one report of a single
// 256 MB line split and joined back, and an odds table of 3.2 million rows
// re-priced. Each run happens in a child process, so its peak resident size
// (reported as peak_MB) is that run's alone. PACEMARK_BENCH_LINE_MB and
// PACEMARK_BENCH_ROWS change the sizes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "store/report_split.h"
#include "store/reprice.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

long EnvOr(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

// Runs `work` in a child; the child's peak resident size in MB, -1 on failure.
double PeakOfChild(const std::function<void()>& work) {
  pid_t pid = ::fork();
  if (pid == 0) {
    try {
      work();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LongLineSplitAndJoin(benchmark::State& state) {
  pm::test::TempDir dir;
  const long mb = EnvOr("PACEMARK_BENCH_LINE_MB", 256);
  {
    std::ofstream out(dir / "Pacemark.TXT", std::ios::binary);
    out << "\f@B1xTam01 one long line\r\n";
    const std::string chunk(1 << 20, 'y');
    for (long i = 0; i < mb; ++i) out << chunk;
    out << "\r\nend\r\n";
  }
  std::ofstream(dir / "DuzaDump.LST", std::ios::binary) << "one\r\n";
  double peak = 0;
  for (auto _ : state) {
    peak = PeakOfChild([&] {
      pm::ReportStore store;
      pm::SplitReportText(dir.path(), store);
      pm::JoinReportText(dir.path(), store);
    });
    if (peak < 0) state.SkipWithError("the split or the join failed");
  }
  state.counters["line_MB"] = static_cast<double>(mb);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_LongLineSplitAndJoin)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepriceOneHugeTable(benchmark::State& state) {
  pm::test::TempDir dir;
  const long rows = EnvOr("PACEMARK_BENCH_ROWS", 3200000);
  std::string header(80, ' '), row(80, ' ');
  header.replace(69, 9, "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4");
  row.replace(69, 4, " 4.5");
  row.replace(74, 4, " 3.0");
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::ofstream out(dir / "A1xTam01", std::ios::binary);
      out << header << "\r\n";
      for (long i = 0; i < rows; ++i) out << row << "\r\n";
      out << "end of the table\r\n";
    }
    state.ResumeTiming();
    peak = PeakOfChild([&] { pm::RepriceReportFile(dir / "A1xTam01", dir / "Pacemark.TMP"); });
    if (peak < 0) state.SkipWithError("the re-pricing failed");
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_RepriceOneHugeTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
