// Peak memory of the readers on input built to hurt: one report of a single
// 256 MB line split and joined back, an odds table of 3.2 million rows
// re-priced, and the window started on a day of one such report (one 256 MB
// line, or 3.2 million lines) up to its first paint with the report files
// written (bench-first-paint). Each run happens in a child process, so its
// peak resident size (reported as peak_MB, and for the window per MB of the
// report as peak_per_report) is that run's alone. PACEMARK_BENCH_LINE_MB and
// PACEMARK_BENCH_ROWS change the sizes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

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

// The window on a working folder whose report text is `write`'s: the peak of
// bench-first-paint up to its first paint with the files written.
void WindowPeak(benchmark::State& state, const std::function<void(std::ofstream&)>& write) {
  pm::test::TempDir dir;
  const fs::path folder = dir / "home" / "QuillrockData" / "Pacemark";
  const fs::path runtime = dir / "run";
  fs::create_directories(folder);
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  const std::string program = std::string(PACEMARK_BIN_DIR) + "/bench-first-paint";
  double peak = 0, report_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    {
      std::ofstream out(folder / "Pacemark.TXT", std::ios::binary);
      write(out);
    }
    report_mb = static_cast<double>(fs::file_size(folder / "Pacemark.TXT")) / (1 << 20);
    state.ResumeTiming();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("HOME", (dir / "home").c_str(), 1);
      ::unsetenv("USERPROFILE");
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("PACEMARK_BENCH_UNTIL", "files", 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the window did not come to its first paint (is bench-first-paint built?)");
      break;
    }
    peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  state.counters["report_MB"] = report_mb;
  state.counters["peak_MB"] = peak;
  state.counters["peak_per_report"] = report_mb > 0 ? peak / report_mb : 0;
}

void BM_WindowShowsOneLongLine(benchmark::State& state) {
  const long mb = EnvOr("PACEMARK_BENCH_LINE_MB", 256);
  WindowPeak(state, [mb](std::ofstream& out) {
    out << "\f@A1xTam01 one long line\r\n";
    const std::string chunk(1 << 20, 'y');
    for (long i = 0; i < mb; ++i) out << chunk;
    out << "\r\nend\r\n";
  });
}
BENCHMARK(BM_WindowShowsOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WindowShowsMillionsOfLines(benchmark::State& state) {
  const long rows = EnvOr("PACEMARK_BENCH_ROWS", 3200000);
  WindowPeak(state, [rows](std::ofstream& out) {
    out << "\f@A1xTam01 many lines\r\n";
    const std::string row = std::string(78, 'x') + "\r\n";
    for (long i = 0; i < rows; ++i) out << row;
  });
}
BENCHMARK(BM_WindowShowsMillionsOfLines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
