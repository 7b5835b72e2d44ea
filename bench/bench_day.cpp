// The day's data path at scale: decoding the data file, splitting the report
// text and building the list with E trimming, for days of 250 to 1000
// reports (a 1000-report day is about 8 MB of report text). Each step should
// grow linearly with the day.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/resources.h"
#include "find/text_find.h"
#include "sample_day.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/file_layer.h"
#include "store/report_split.h"
#include "store/settings.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A working folder holding one sample day's data file and schedule list,
// removed afterwards.
class DayFolder {
 public:
  explicit DayFolder(int reports) {
    pm::SampleOptions o;
    o.reports = reports;
    pm::WriteSampleDataFile(dat(), o);
    pm::ExtractResource('Z', path() / "DuzaDump.LST");
  }
  const fs::path& path() const { return dir_.path(); }
  fs::path dat() const { return path() / "Pacemark.DAT"; }
  fs::path txt() const { return path() / "Pacemark.TXT"; }
  // Removes the report and twin files of a split, so the next split starts
  // from the same folder.
  void RemoveReports(const pm::ReportStore& store) const {
    for (const std::string& name : store.registry) {
      fs::remove(pm::ReportPath(path(), name));
      fs::remove(pm::ReportPath(path(), pm::TwinName(name)));
    }
  }

 private:
  pm::test::TempDir dir_;
};

void BM_DecodeDataFile(benchmark::State& state) {
  DayFolder day(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pm::DecodeResult r = pm::DecodeDataFile(day.dat(), day.txt(), "0000");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(day.txt())));
  state.SetComplexityN(state.range(0));
}

// The decoder alone, in memory: stored bytes of a sample day with its
// identifier fields, decoded a large block at a time as the file is read.
void BM_DecodeInMemory(benchmark::State& state) {
  pm::SampleOptions o;
  o.reports = static_cast<int>(state.range(0));
  const std::string source = pm::SampleSourceText(o);
  std::string stored(source);
  for (char& c : stored) c = static_cast<char>(pm::TransformByte(static_cast<unsigned char>(c)));
  std::string work(stored.size(), '\0');
  constexpr std::size_t kBlock = 1 << 20;
  for (auto _ : state) {
    state.PauseTiming();  // the fresh copy of the stored bytes is not the decoder's work
    std::memcpy(work.data(), stored.data(), stored.size());
    state.ResumeTiming();
    pm::DataDecoder decoder("0000");
    for (std::size_t at = 0; at < work.size(); at += kBlock)
      decoder.Decode(reinterpret_cast<unsigned char*>(work.data()) + at, std::min(kBlock, work.size() - at));
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(work.size()));
}

void BM_SplitReportText(benchmark::State& state) {
  DayFolder day(static_cast<int>(state.range(0)));
  pm::DecodeDataFile(day.dat(), day.txt(), "0000");
  for (auto _ : state) {
    pm::ReportStore store;
    pm::SplitReportText(day.path(), store);
    state.PauseTiming();
    day.RemoveReports(store);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(day.txt())));
  state.SetComplexityN(state.range(0));
}

void BM_BuildReportListWithETrimming(benchmark::State& state) {
  DayFolder day(static_cast<int>(state.range(0)));
  pm::DecodeDataFile(day.dat(), day.txt(), "0000");
  pm::ReportStore store;
  pm::SplitReportText(day.path(), store);
  const pm::Settings settings;  // every type and group: all E reports trimmed
  for (auto _ : state) {
    pm::Catalogue c = pm::BuildReportList(day.path(), store.registry, settings, true);
    benchmark::DoNotOptimize(c);
  }
  state.SetComplexityN(state.range(0));
}

// The start-up's data steps end to end.
void BM_DecodeSplitBuild(benchmark::State& state) {
  DayFolder day(static_cast<int>(state.range(0)));
  const pm::Settings settings;
  for (auto _ : state) {
    pm::DecodeDataFile(day.dat(), day.txt(), "0000");
    pm::ReportStore store;
    pm::SplitReportText(day.path(), store);
    pm::Catalogue c = pm::BuildReportList(day.path(), store.registry, settings, true);
    benchmark::DoNotOptimize(c);
    state.PauseTiming();
    day.RemoveReports(store);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

// The window's find: every listed report file read once and searched for a
// horse's name, as F3 on a new text does.
void BM_FindInReports(benchmark::State& state) {
  DayFolder day(static_cast<int>(state.range(0)));
  pm::DecodeDataFile(day.dat(), day.txt(), "0000");
  pm::ReportStore store;
  const pm::Settings settings;
  const pm::SplitTrim trim = pm::TrimForBuild(settings);
  pm::SplitReportText(day.path(), store, &trim);
  const pm::Catalogue c = pm::BuildReportList(day.path(), store.registry, settings, false);
  const pm::TextFinder finder("golden charm");
  std::int64_t matches = 0;
  for (auto _ : state) {
    pm::FindInReports(day.path(), c.items, finder, [&](const pm::TextMatch&) { ++matches; });
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetComplexityN(state.range(0));
}

// The real file calls without their waits for the disk: what durability
// costs is the difference.
class NoSyncLayer final : public pm::FileLayer {
 public:
  int OpenRead(const fs::path& p, pm::os::FileHandle& f) override { return real_.OpenRead(p, f); }
  int OpenWrite(const fs::path& p, pm::os::WriteOpen how, pm::os::FileHandle& f) override {
    return real_.OpenWrite(p, how, f);
  }
  int Read(pm::os::FileHandle f, void* b, std::size_t n, std::size_t& got) override { return real_.Read(f, b, n, got); }
  int ReadAt(pm::os::FileHandle f, void* b, std::size_t n, std::uint64_t at, std::size_t& got) override {
    return real_.ReadAt(f, b, n, at, got);
  }
  int Write(pm::os::FileHandle f, const void* d, std::size_t n) override { return real_.Write(f, d, n); }
  int Sync(pm::os::FileHandle) override { return 0; }
  int Close(pm::os::FileHandle f) override { return real_.Close(f); }
  int MapForRead(pm::os::FileHandle f, pm::os::MappedBytes& v) override { return real_.MapForRead(f, v); }
  int Unmap(const pm::os::MappedBytes& v) override { return real_.Unmap(v); }
  int Rename(const fs::path& a, const fs::path& b) override { return real_.Rename(a, b); }
  int Remove(const fs::path& p) override { return real_.Remove(p); }
  int SyncFolder(const fs::path&) override { return 0; }
  int List(const fs::path& d, std::vector<fs::path>& names) override { return real_.List(d, names); }
  int KeepMode(const fs::path& like, pm::os::FileHandle f) override { return real_.KeepMode(like, f); }
  int MakeFolder(const fs::path& p) override { return real_.MakeFolder(p); }

 private:
  pm::FileLayer& real_ = pm::RealFileLayer();
};

// The close's join of a day, durable (range 1: the new text synced, renamed,
// the folder synced before the report files go) and, for comparison, with
// no wait for the disk (range 0).
void BM_JoinReportText(benchmark::State& state) {
  DayFolder day(static_cast<int>(state.range(0)));
  pm::DecodeDataFile(day.dat(), day.txt(), "0000");
  NoSyncLayer no_sync;
  for (auto _ : state) {
    state.PauseTiming();
    pm::ReportStore store;
    pm::SplitReportText(day.path(), store);
    state.ResumeTiming();
    if (state.range(1) != 0) {
      pm::JoinReportText(day.path(), store);
    } else {
      pm::ScopedFileLayer fast(no_sync);
      pm::JoinReportText(day.path(), store);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(day.txt())));
}
BENCHMARK(BM_JoinReportText)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

#define PM_DAY_SIZES ->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
BENCHMARK(BM_DecodeDataFile) PM_DAY_SIZES;
BENCHMARK(BM_DecodeInMemory)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitReportText) PM_DAY_SIZES;
BENCHMARK(BM_BuildReportListWithETrimming) PM_DAY_SIZES;
BENCHMARK(BM_DecodeSplitBuild) PM_DAY_SIZES;
BENCHMARK(BM_FindInReports) PM_DAY_SIZES;

}  // namespace

BENCHMARK_MAIN();
