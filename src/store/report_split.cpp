#include "store/report_split.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/cp437.h"
#include "store/file_error.h"
#include "store/file_layer.h"
#include "store/files.h"
#include "store/performance_limit.h"
#include "store/portable_name.h"
#include "store/utf8_path.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameCapacity = 15;
constexpr std::size_t kScheduleLineCapacity = 63;
constexpr const char* kReportText = "Pacemark.TXT";
constexpr const char* kScheduleList = "DuzaDump.LST";

// Names the program itself keeps in the working folder; a report of such a
// name would overwrite them.
constexpr std::string_view kOwnNames[] = {"Pacemark.TXT", "Pacemark.PRN", "Pacemark.PCL", "Pacemark.TMP",
                                          "Pacemark.LCK", "DuzaDump.LST", "Exec",         "Data",
                                          "Help",         "Archive"};

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SafeReportName(std::string_view name) {
  if (name.size() < 3 || name[2] == '~') return false;  // its twin would be itself
  // Nor "/", "\\" or ":" in it, nor "." and "..": "NUL", "AUX.txt", "A1xDot."
  // would not be files of their names.
  if (!IsPortableFileName(name)) return false;
  for (std::string_view own : kOwnNames)
    if (SameNameIgnoringCase(name, own)) return false;
  return true;
}

// The working folder's entries, scanned once, so that finding a name ignoring
// case costs no folder scan per report.
class FolderIndex {
 public:
  explicit FolderIndex(const fs::path& folder) : folder_(folder) {
    std::vector<fs::path> names;
    if (int e = Files().List(folder, names)) ThrowFileError(e, folder);
    for (const fs::path& name : names) Add(Utf8Name(name));
  }

  // The entry of `file_name`: the exact name when it exists, else an entry
  // that matches ignoring case, else the name as given.
  fs::path Find(const std::string& file_name) const { return PathOf(FindName(file_name)); }
  // The same as a name in the folder: a path is made only where one is used.
  std::string FindName(const std::string& file_name) const {
    if (exact_.count(file_name)) return file_name;
    auto it = folded_.find(Folded(file_name));
    return it == folded_.end() ? file_name : it->second;
  }
  fs::path PathOf(const std::string& entry_name) const { return folder_ / PathFromUtf8(entry_name); }
  // Whether the folder held an entry of this name (exactly) when scanned or
  // since added.
  bool Holds(const std::string& entry_name) const { return exact_.count(entry_name) > 0; }

  // False when no entry has a name of this many bytes: a name that no entry
  // can match, even ignoring case, needs no look at the tables.
  bool MayHold(std::size_t name_size) const { return name_size >= sizes_.size() || sizes_[name_size]; }
  void Add(const std::string& file_name) {
    if (file_name.size() < sizes_.size()) sizes_[file_name.size()] = true;
    exact_.insert(file_name);
    folded_.emplace(Folded(file_name), file_name);
  }

 private:
  fs::path folder_;
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> folded_;
  std::vector<bool> sizes_ = std::vector<bool>(64, false);  // by name size, below 64
};

struct ReportFiles {
  // The entries' names in the folder, as the registration found them; their
  // paths are made when a pass first writes them (a scan never does).
  std::string report_name, twin_name;
  fs::path report;
  fs::path twin;
  std::optional<PerformanceLimit> trim;  // the shortening of the report file, carried across appends
  WrittenSizes written;                  // in the last pass
  // What the last pass made under the two names: a failed split removes
  // these and nothing else of those names.
  std::optional<os::FileIdentity> report_made, twin_made;
};

// The report and twin file being written.
class OpenReport {
 public:
  void Open(ReportFiles& files, OutFile::Mode mode) {
    Close();
    report_ = std::make_unique<OutFile>(files.report, mode);
    files.report_made = report_->Identity();
    twin_ = std::make_unique<OutFile>(files.twin, mode);
    files.twin_made = twin_->Identity();
  }

  // The whole line to the twin; `kept` (when not null) to the report file.
  void WriteLine(std::string_view line, const std::string_view* kept, WrittenSizes& sizes) {
    twin_->WriteLine(line);
    sizes.twin += line.size() + 2;
    if (kept) {
      report_->WriteLine(*kept);
      sizes.report += kept->size() + 2;
    }
  }

  void Close() {
    if (!report_) return;
    auto report = std::move(report_);
    auto twin = std::move(twin_);
    report->Close();
    twin->Close();
  }

 private:
  std::unique_ptr<OutFile> report_, twin_;
};

// Which report a marker name starts: the same name again (ignoring case) is
// the same report; a new name whose twin would be another report's twin
// starts none, its line staying an ordinary line.
class ReportNames {
 public:
  void Reserve(std::size_t n) {
    by_name_.reserve(n);
    twins_.reserve(n);
  }
  // The report `name` starts, registering it when it is new and `registering`.
  std::optional<std::size_t> Register(const std::string& name, bool registering, std::vector<std::string>& registry) {
    std::string folded = Folded(name);
    if (auto it = by_name_.find(folded); it != by_name_.end()) return it->second;
    if (!registering) return std::nullopt;
    std::string twin = TwinName(folded);
    if (twins_.count(twin)) return std::nullopt;
    by_name_.emplace(std::move(folded), registry.size());
    twins_.insert(std::move(twin));
    registry.push_back(name);
    return registry.size() - 1;
  }
  // Whether `name` may become a report (not the twin of one registered).
  bool Open(const std::string& name) const { return !twins_.count(Folded(TwinName(name))); }
  std::optional<std::size_t> Seen(const std::string& name) const {
    auto it = by_name_.find(Folded(name));
    return it == by_name_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
  }

 private:
  std::unordered_map<std::string, std::size_t> by_name_;  // folded name
  std::unordered_set<std::string> twins_;                 // folded twin names
};

void Cut(std::string& text, std::size_t capacity) {
  if (text.size() > capacity) text.resize(capacity);
}

}  // namespace

std::string TwinName(std::string_view name) {
  std::string twin(name);
  if (twin.size() >= 3) twin[2] = '~';
  return twin;
}

fs::path ReportPath(const fs::path& folder, std::string_view name) { return ResolveName(folder, Cp437ToUtf8(name)); }

std::string MarkerName(std::string_view line) {
  // Two whole-line searches: a set search would test every byte twice over.
  if (!std::memchr(line.data(), 0x0C, line.size()) && !std::memchr(line.data(), 0x02, line.size())) return "";
  const std::size_t at = line.find('@');
  if (at == std::string_view::npos) return "";
  std::size_t end = at + 1;
  // The name is cut to its capacity before anything else, so the file
  // written and the name kept agree; a long line is not copied for it.
  while (end < line.size() && end - at - 1 < kNameCapacity && static_cast<unsigned char>(line[end]) > 32) ++end;
  std::string name(line.substr(at + 1, end - at - 1));
  return SafeReportName(name) ? name : "";
}

std::vector<std::string> ReadScheduleList(const fs::path& file) {
  std::vector<std::string> lines;
  LineReader reader(file);
  std::string line;
  while (reader.Next(line)) {
    Cut(line, kScheduleLineCapacity);
    lines.push_back(line);
  }
  return lines;
}

void ReadScheduleTable(const fs::path& folder, ReportStore& store) {
  store.schedule.clear();
  store.schedule = ReadScheduleList(ResolveName(folder, kScheduleList));
}

void SplitReportText(const fs::path& folder, ReportStore& store, const SplitTrim* trim) {
  store.registry.clear();
  ReadScheduleTable(folder, store);
  SplitReportFile(ResolveName(folder, kReportText), folder, store.registry, trim, &store.written);
}

struct ReportSplit::State {
  State(const fs::path& text_file, const fs::path& folder, const SplitTrim* trim_with)
      : text(text_file), index(folder), trim(trim_with) {}

  // One read of the text. Registering, marker names not seen before become
  // reports; otherwise only the registered names count. Writing, the files
  // get their lines.
  void Pass(bool registering, bool writing, std::vector<std::string>& registry, SplitView* view,
            const ReportSplit::LineVisitor* visit = nullptr, std::vector<ReportSegment>* segments = nullptr);
  // The report a marker line of `name` starts, registering it when allowed;
  // nullopt when the line stays an ordinary line.
  std::optional<std::size_t> ReportOf(const std::string& name, bool registering, std::vector<std::string>& registry,
                                      SplitView* view);
  bool IsText(const std::string& entry_name) const {
    std::error_code ec;
    return index.Holds(entry_name) && fs::equivalent(index.PathOf(entry_name), text, ec);
  }
  ReportFiles& Resolved(std::size_t at) {
    ReportFiles& f = files[at];
    if (f.report.empty()) {
      f.report = index.PathOf(f.report_name);
      f.twin = index.PathOf(f.twin_name);
    }
    return f;
  }
  void Sizes(std::vector<WrittenSizes>* written) const {
    if (!written) return;
    written->clear();
    for (const ReportFiles& f : files) written->push_back(f.written);
  }
  // The files the last pass made (only those, told by their identity: a
  // name it did not reach, or one it could not make because something of
  // the user's is there, keeps what the folder held).
  void RemoveFiles() const {
    const auto remove_made = [](const fs::path& path, const std::optional<os::FileIdentity>& made) {
      os::FileIdentity now;
      if (made && os::IdentityOfName(path, now) == 0 && now == *made) Files().Remove(path);
    };
    for (std::size_t i = 0; i < files.size() && i < opened.size(); ++i) {
      if (!opened[i] || files[i].report.empty()) continue;
      remove_made(files[i].report, files[i].report_made);
      remove_made(files[i].twin, files[i].twin_made);
    }
  }

  fs::path text;
  FolderIndex index;
  const SplitTrim* trim;
  std::deque<ReportFiles> files;  // by registry index
  ReportNames names;
  std::vector<bool> opened;  // by registry index, in the last pass
};

std::optional<std::size_t> ReportSplit::State::ReportOf(const std::string& name, bool registering,
                                                        std::vector<std::string>& registry, SplitView* view) {
  if (auto seen = names.Seen(name)) return seen;
  if (!registering || !names.Open(name)) return std::nullopt;
  ReportFiles f{index.FindName(Cp437ToUtf8(name)),
                index.FindName(Cp437ToUtf8(TwinName(name))),
                {},
                {},
                std::nullopt,
                {},
                std::nullopt,
                std::nullopt};
  // A text split from elsewhere may sit in the folder under a report's name;
  // it is never overwritten while it is read. Only an entry that exists can
  // be it, so names new to the folder need no look at the disk.
  if (IsText(f.report_name) || IsText(f.twin_name)) return std::nullopt;
  files.push_back(std::move(f));
  index.Add(files.back().report_name);
  index.Add(files.back().twin_name);
  names.Register(name, /*registering=*/true, registry);
  if (view && view->candidate && view->candidate(name) && (view->name.empty() || view->before(name, view->name))) {
    view->name = name;
    view->file = Resolved(files.size() - 1).report;
    view->lines.Clear();
  }
  return registry.size() - 1;
}

void ReportSplit::State::Pass(bool registering, bool writing, std::vector<std::string>& registry, SplitView* view,
                              const ReportSplit::LineVisitor* visit, std::vector<ReportSegment>* segments) {
  if (segments) segments->clear();
  OpenReport out;
  opened.clear();  // in this pass: later segments are appended
  std::optional<std::size_t> at;
  PerformanceLimit* rule = nullptr;
  bool viewing = false;
  LineReader reader(text);
  std::string_view line;
  // A visit or a write takes every line; a scan needs the lines of the
  // report on view only.
  const bool every_line = writing || visit;
  for (;;) {
    if (!every_line && !viewing) reader.SkipLinesWithout('\x0C', '\x02');
    const std::uint64_t line_start = reader.position();
    if (!reader.Next(line)) {
      if (segments && !segments->empty()) segments->back().end = line_start;
      break;
    }
    if (const std::string name = MarkerName(line); !name.empty()) {
      const std::optional<std::size_t> next = ReportOf(name, registering, registry, view);
      if (next && next != at) {
        if (segments) {
          if (!segments->empty()) segments->back().end = line_start;
          segments->push_back({*next, line_start, line_start});
        }
        at = next;
        ReportFiles& f = writing ? Resolved(*at) : files[*at];
        if (opened.size() <= *at) opened.resize(*at + 1, false);
        if (!opened[*at] && trim && trim->wanted && trim->wanted(registry[*at])) f.trim.emplace(trim->limit);
        const bool again = opened[*at];
        if (!again) {
          f.written = {};
          f.report_made.reset();
          f.twin_made.reset();
        }
        opened[*at] = true;  // before the files exist, so that a failure removes them
        if (writing) out.Open(f, again ? OutFile::Mode::kAppend : OutFile::Mode::kReplace);
        rule = f.trim ? &*f.trim : nullptr;
        viewing = view && view->name == registry[*at];
      }
    }
    if (!at || (!every_line && !viewing)) continue;
    std::string_view kept = line;
    bool keep = true;
    if (rule) {
      kept = PerformanceLimit::Cut(line);
      keep = rule->Keep(kept);
    }
    if (writing) out.WriteLine(line, keep ? &kept : nullptr, files[*at].written);
    if (viewing && keep) view->lines.Add(kept);
    if (visit && keep) (*visit)(*at, kept);
  }
  out.Close();
}

ReportSplit::ReportSplit(const fs::path& text, const fs::path& folder, const SplitTrim* trim)
    : state_(std::make_unique<State>(text, folder, trim)) {}

ReportSplit::~ReportSplit() = default;

void ReportSplit::Scan(std::vector<std::string>& registry, SplitView* view, std::vector<ReportSegment>* segments) {
  registry.clear();
  state_->Pass(/*registering=*/true, /*writing=*/false, registry, view, nullptr, segments);
}

void ReportSplit::Write(std::vector<std::string>& registry, std::vector<WrittenSizes>* written) {
  try {
    state_->Pass(/*registering=*/false, /*writing=*/true, registry, nullptr);
    state_->Sizes(written);
  } catch (...) {
    state_->RemoveFiles();
    registry.clear();
    throw;
  }
}

void ReportSplit::Visit(std::vector<std::string>& registry, const LineVisitor& visit) {
  state_->Pass(/*registering=*/false, /*writing=*/false, registry, nullptr, &visit);
}

bool ReportSplit::TextUnderName(const std::string& name) const {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii && !state_->index.MayHold(name.size())) return false;
  const std::string utf8 = Cp437ToUtf8(name), twin = Cp437ToUtf8(TwinName(name));
  return state_->IsText(state_->index.FindName(utf8)) || state_->IsText(state_->index.FindName(twin));
}

const fs::path& ReportSplit::Text() const { return state_->text; }

const SplitTrim* ReportSplit::Trim() const { return state_->trim; }

void RegisterReports(const std::vector<MarkerLines>& pieces, std::vector<std::string>& registry,
                     std::vector<ReportSegment>& segments) {
  registry.clear();
  segments.clear();
  ReportNames names;
  std::size_t markers = 0;
  for (const MarkerLines& piece : pieces) markers += piece.markers.size();
  names.Reserve(markers);
  registry.reserve(markers);
  segments.reserve(markers);
  std::optional<std::size_t> at;
  for (const MarkerLines& piece : pieces) {
    for (const auto& [start, name] : piece.markers) {
      const std::optional<std::size_t> next = names.Register(name, /*registering=*/true, registry);
      if (!next || next == at) continue;
      if (at) segments.back().end = start;
      segments.push_back({*next, start, start});
      at = next;
    }
    if (at) segments.back().end = piece.end;
    if (piece.ended) break;
  }
}

std::vector<std::string> SegmentLines(std::size_t report, std::string_view name,
                                      const std::vector<ReportSegment>& segments, const SplitTrim* trim,
                                      const std::function<std::unique_ptr<ByteSource>(const ReportSegment&)>& open) {
  std::optional<PerformanceLimit> rule;
  if (trim && trim->wanted && trim->wanted(name)) rule.emplace(trim->limit);
  ViewLines lines;
  for (const ReportSegment& segment : segments) {
    if (segment.report != report) continue;
    const std::unique_ptr<ByteSource> bytes = open(segment);
    LineReader reader(*bytes);
    std::string_view line;
    while (reader.Next(line)) {
      if (!rule) {
        lines.Add(line);
        continue;
      }
      const std::string_view kept = PerformanceLimit::Cut(line);
      if (rule->Keep(kept)) lines.Add(kept);
    }
  }
  return lines.Take();
}

void SplitReportFile(const fs::path& text, const fs::path& folder, std::vector<std::string>& registry,
                     const SplitTrim* trim, std::vector<WrittenSizes>* written) {
  registry.clear();
  if (written) written->clear();
  ReportSplit::State split(text, folder, trim);
  try {
    split.Pass(/*registering=*/true, /*writing=*/true, registry, nullptr);
    split.Sizes(written);
  } catch (...) {
    // Leave no half split behind: the report text is still whole, and a
    // re-join of part of it would lose the rest.
    split.RemoveFiles();
    registry.clear();
    throw;
  }
}

std::string MissingReportsMessage(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 20;  // a message box, not a listing
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
    if (i > 0) list += ", ";
    list += Cp437ToUtf8(names[i]);
  }
  if (names.size() > kShown) list += " and " + std::to_string(names.size() - kShown) + " more";
  return "These reports are missing from the working folder: " + list +
         ". Pacemark.TXT was kept as it was, and so were the report files that remain.";
}

std::string AlteredReportsMessage(const std::vector<std::string>& names_and_faults) {
  std::string list;
  for (std::size_t i = 0; i < names_and_faults.size(); ++i) {
    if (i > 0) list += ", ";
    list += names_and_faults[i];
  }
  return "These report files were changed since the split: " + list +
         ". Pacemark.TXT was kept as it was, and so were the report files.";
}

namespace {
// What is wrong with a report file the join is about to read: "" when it is
// as the split left it, as far as a look at its size and first line tells.
std::string FaultOf(const fs::path& source, std::string_view name, const std::uint64_t* written) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(source, ec);
  if (ec) return "cannot be measured";
  if (written && size < *written) return "shorter than written";
  LineReader reader(source);
  std::string_view first;
  if (!reader.Next(first) || MarkerName(first) != name) return "does not begin with its marker line";
  return "";
}
}  // namespace

void JoinReportText(const fs::path& folder, const ReportStore& store) {
  FolderIndex index(folder);
  const fs::path text = index.Find(kReportText);
  // The reports live only in their files when the text was deleted while
  // they were out: the join makes it again.
  if (!FileExists(text) && store.registry.empty()) return;

  std::vector<std::pair<fs::path, fs::path>> joined;  // source, other
  std::vector<std::string> missing, altered;
  for (std::size_t i = 0; i < store.registry.size(); ++i) {
    const std::string& name = store.registry[i];
    fs::path source = index.Find(Cp437ToUtf8(name));
    fs::path other = index.Find(Cp437ToUtf8(TwinName(name)));
    const bool e_report = !name.empty() && name[0] == 'E';
    if (e_report) std::swap(source, other);  // the twin holds the whole E report
    if (!FileExists(source)) {
      missing.push_back(name);
      continue;
    }
    const std::uint64_t* written = nullptr;
    if (i < store.written.size()) written = e_report ? &store.written[i].twin : &store.written[i].report;
    if (std::string fault = FaultOf(source, name, written); !fault.empty())
      altered.push_back(Cp437ToUtf8(name) + " (" + fault + ")");
    else
      joined.emplace_back(std::move(source), std::move(other));
  }
  // A text without some of its reports would lose them for good; the old
  // text still holds them all.
  if (!missing.empty()) throw FileError(MissingReportsMessage(missing));
  if (!altered.empty()) throw FileError(AlteredReportsMessage(altered));
  {
    ReplaceFile out(text);
    for (const auto& [source, other] : joined) AppendLines(out, source);
    out.Commit();  // synced, renamed, and the folder synced
  }
  // Only now that the new report text is on the disk may its sources go.
  for (const auto& [source, other] : joined) {
    DeleteIfExists(source);
    DeleteIfExists(other);
  }
}

}  // namespace pm
