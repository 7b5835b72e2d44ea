#include "store/report_split.h"

#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/cp437.h"
#include "store/file_error.h"
#include "store/utf8_path.h"
#include "store/files.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameCapacity = 15;
constexpr std::size_t kScheduleLineCapacity = 63;
constexpr const char* kReportText = "Pacemark.TXT";
constexpr const char* kScheduleList = "DuzaDump.LST";

// Names the program itself keeps in the working folder; a report of such a
// name would overwrite them.
constexpr const char* kOwnNames[] = {"Pacemark.TXT", "Pacemark.PRN", "Pacemark.PCL", "Pacemark.TMP",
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
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  if (name == "." || name == "..") return false;
  for (const char* own : kOwnNames)
    if (SameNameIgnoringCase(name, own)) return false;
  return true;
}

// The working folder's entries, scanned once, so that finding a name ignoring
// case costs no folder scan per report.
class FolderIndex {
 public:
  explicit FolderIndex(const fs::path& folder) : folder_(folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) ThrowFileError(ec.value(), folder);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
      Add(Utf8Name(it->path().filename()));
    if (ec) ThrowFileError(ec.value(), folder);
  }

  // The entry of `file_name`: the exact name when it exists, else an entry
  // that matches ignoring case, else the name as given.
  fs::path Find(const std::string& file_name) const {
    if (exact_.count(file_name)) return folder_ / PathFromUtf8(file_name);
    auto it = folded_.find(Folded(file_name));
    return folder_ / PathFromUtf8(it == folded_.end() ? file_name : it->second);
  }

  void Add(const std::string& file_name) {
    exact_.insert(file_name);
    folded_.emplace(Folded(file_name), file_name);
  }

 private:
  fs::path folder_;
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> folded_;
};

struct ReportFiles {
  fs::path report;
  fs::path twin;
};

// The report being written during a split.
class OpenReport {
 public:
  bool open() const { return report_ != nullptr; }
  std::size_t index() const { return index_; }

  void Open(std::size_t index, const ReportFiles& files, OutFile::Mode mode) {
    Close();
    report_ = std::make_unique<OutFile>(files.report, mode);
    twin_ = std::make_unique<OutFile>(files.twin, mode);
    index_ = index;
  }

  void WriteLine(std::string_view line) {
    report_->WriteLine(line);
    twin_->WriteLine(line);
  }

  void Close() {
    if (!open()) return;
    auto report = std::move(report_);
    auto twin = std::move(twin_);
    report->Close();
    twin->Close();
  }

 private:
  std::unique_ptr<OutFile> report_, twin_;
  std::size_t index_ = 0;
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

fs::path ReportPath(const fs::path& folder, std::string_view name) {
  return ResolveName(folder, Cp437ToUtf8(name));
}

std::string MarkerName(std::string_view line) {
  if (line.find_first_of("\x0C\x02") == std::string_view::npos) return "";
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

void SplitReportText(const fs::path& folder, ReportStore& store) {
  store.registry.clear();
  ReadScheduleTable(folder, store);
  SplitReportFile(ResolveName(folder, kReportText), folder, store.registry);
}

void SplitReportFile(const fs::path& text, const fs::path& folder, std::vector<std::string>& registry) {
  registry.clear();
  FolderIndex index(folder);
  std::vector<ReportFiles> files;                        // by registry index
  std::unordered_map<std::string, std::size_t> by_name;  // folded name
  std::unordered_set<std::string> twins;                 // folded twin names
  OpenReport current;
  try {
    LineReader reader(text);
    std::string line;
    while (reader.Next(line)) {
      const std::string name = MarkerName(line);
      if (!name.empty()) {
        const std::string folded = Folded(name);
        auto seen = by_name.find(folded);
        if (seen != by_name.end()) {
          // The same report again: its lines go on at the end of its files.
          if (!current.open() || current.index() != seen->second)
            current.Open(seen->second, files[seen->second], OutFile::Mode::kAppend);
        } else if (!twins.count(Folded(TwinName(name)))) {
          ReportFiles f{index.Find(Cp437ToUtf8(name)), index.Find(Cp437ToUtf8(TwinName(name)))};
          // A text split from elsewhere may sit in the folder under a
          // report's name; it is never overwritten while it is read.
          std::error_code ec;
          if (!fs::equivalent(f.report, text, ec) && !fs::equivalent(f.twin, text, ec)) {
            files.push_back(std::move(f));
            index.Add(Utf8Name(files.back().report.filename()));
            index.Add(Utf8Name(files.back().twin.filename()));
            by_name.emplace(folded, registry.size());
            twins.insert(Folded(TwinName(name)));
            registry.push_back(name);
            current.Open(files.size() - 1, files.back(), OutFile::Mode::kReplace);
          }
        }
        // Otherwise its twin would overwrite another report's twin: the line
        // stays in the report that is open.
      }
      if (current.open()) current.WriteLine(line);
    }
    current.Close();
  } catch (...) {
    // Leave no half split behind: the report text is still whole, and a
    // re-join of part of it would lose the rest.
    for (const ReportFiles& f : files) {
      std::error_code ec;
      fs::remove(f.report, ec);
      fs::remove(f.twin, ec);
    }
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

void JoinReportText(const fs::path& folder, const ReportStore& store) {
  FolderIndex index(folder);
  const fs::path text = index.Find(kReportText);
  if (!FileExists(text)) return;

  std::vector<std::pair<fs::path, fs::path>> joined;  // source, other
  std::vector<std::string> missing;
  for (const std::string& name : store.registry) {
    fs::path source = index.Find(Cp437ToUtf8(name));
    fs::path other = index.Find(Cp437ToUtf8(TwinName(name)));
    if (!name.empty() && name[0] == 'E') std::swap(source, other);  // the twin holds the whole E report
    if (!FileExists(source))
      missing.push_back(name);
    else
      joined.emplace_back(std::move(source), std::move(other));
  }
  // A text without some of its reports would lose them for good; the old
  // text still holds them all.
  if (!missing.empty()) throw FileError(MissingReportsMessage(missing));
  {
    ReplaceFile out(text);
    for (const auto& [source, other] : joined) AppendLines(out, source);
    out.Commit();
  }
  // Only now that the new report text is in place may its sources go.
  for (const auto& [source, other] : joined) {
    DeleteIfExists(source);
    DeleteIfExists(other);
  }
}

}  // namespace pm
