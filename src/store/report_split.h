// Cutting the report text into report files and joining them back.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/view_lines.h"

namespace pm {

// What the main window keeps of the split: the report names in text order
// and the lines of the schedule list (positions 1.. of the table are
// schedule[0..]).
// The bytes a split wrote to a report's two files.
struct WrittenSizes {
  std::uint64_t report = 0;
  std::uint64_t twin = 0;
};

struct ReportStore {
  std::vector<std::string> registry;  // CP437 names, at most 15 characters each, no two alike
  std::vector<std::string> schedule;  // CP437 lines, at most 63 characters each
  // By registry index, what the split wrote (empty when not known); the
  // join refuses a file cut shorter than this.
  std::vector<WrittenSizes> written;
};

// The report name with "~" as its third character.
std::string TwinName(std::string_view name);
// The file of a report name in the working folder (the CP437 name written as
// UTF-8, matched ignoring case).
std::filesystem::path ReportPath(const std::filesystem::path& folder, std::string_view name);
// The name of the report a line starts, cut to 15 characters, or "" when it
// is no marker line or names a report that must not become a file.
std::string MarkerName(std::string_view line);

// The lines of a schedule list file, each cut to 63 characters. Throws FileError.
std::vector<std::string> ReadScheduleList(const std::filesystem::path& file);
// Reads folder/"DuzaDump.LST" into store.schedule. Throws FileError.
void ReadScheduleTable(const std::filesystem::path& folder, ReportStore& store);
// E reports that a split shortens on its way (as LimitPerformances would
// from the twin afterwards, without reading the twin again): the report file
// of a name that `wanted` picks keeps `limit` performance lines per box.
struct SplitTrim {
  std::function<bool(std::string_view name)> wanted;
  int limit = 7;
};

// The lines of one report as its report file gets them, kept while a split
// reads the text: of the names `candidate` accepts, the one that comes first
// by `before`. A window shows them before the files are written.
struct SplitView {
  std::function<bool(std::string_view name)> candidate;
  std::function<bool(std::string_view a, std::string_view b)> before;
  std::string name;            // "" when no name took part
  std::filesystem::path file;  // its report file
  ViewLines lines;             // the lines its report file gets, as a view keeps them
};

// Where a report's lines lie in the text: from the start of a marker line up
// to the start of the line that begins another report (or the text's end).
// A report named again later has one segment more.
struct ReportSegment {
  std::size_t report;  // registry index
  std::uint64_t begin, end;
};

// A split in two steps over one folder listing: Scan reads the text and
// fills the registry and the view without writing; Write reads the text
// again and writes the report and twin files as SplitReportFile does
// (FileError as there: the files it wrote removed, the registry emptied).
class ReportSplit {
 public:
  ReportSplit(const std::filesystem::path& text, const std::filesystem::path& folder, const SplitTrim* trim);
  ~ReportSplit();
  ReportSplit(const ReportSplit&) = delete;
  ReportSplit& operator=(const ReportSplit&) = delete;

  // With `segments`, also where each report's lines lie in the text.
  void Scan(std::vector<std::string>& registry, SplitView* view, std::vector<ReportSegment>* segments = nullptr);
  void Write(std::vector<std::string>& registry, std::vector<WrittenSizes>* written = nullptr);
  // Reads the text once more and hands each line that a report file gets
  // to `visit`, with the report's registry index, without writing.
  using LineVisitor = std::function<void(std::size_t report, std::string_view line)>;
  void Visit(std::vector<std::string>& registry, const LineVisitor& visit);
  // Whether the text being split sits in the folder under the file name of
  // a new report `name` or of its twin: such a marker stays an ordinary
  // line (a reader of the text that registers as the split does asks it).
  bool TextUnderName(const std::string& name) const;
  const std::filesystem::path& Text() const;
  const SplitTrim* Trim() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

class ByteSource;

// The marker lines of a piece of the text: where each begins (an offset in
// the text) and the name it gives; the piece ends at `end`, or where a 0x1A
// begins a line, which ends the whole text.
struct MarkerLines {
  std::vector<std::pair<std::uint64_t, std::string>> markers;
  std::uint64_t end;
  bool ended;  // the text ends in this piece
};
// The report names of the text's pieces, in order, registered in the order
// and by the rules of a split, and where each report's lines lie. Nothing but
// the text is read: the names of the files a split would make are not looked
// for, so a text kept under a report's name is not told apart (the text just
// decoded is a new file, which no other name can be).
void RegisterReports(const std::vector<MarkerLines>& pieces, std::vector<std::string>& registry,
                     std::vector<ReportSegment>& segments);
// The lines of report `report` (named `name`) as its report file gets them
// (shortened when `trim` picks it), as a view keeps them, read from its
// segments, each opened by `open` as the bytes of the text from its begin to
// its end.
std::vector<std::string> SegmentLines(std::size_t report, std::string_view name,
                                      const std::vector<ReportSegment>& segments, const SplitTrim* trim,
                                      const std::function<std::unique_ptr<ByteSource>(const ReportSegment&)>& open);

// Cuts the report text `text` into report and twin files in `folder`,
// filling `registry`. A later report of a name already seen is appended to
// its files; a name whose twin would be another report's twin stays an
// ordinary line. With `trim`, the picked report files are shortened. With
// `written`, the sizes of the files by registry index. Throws FileError,
// having removed the files it wrote and emptied the registry.
void SplitReportFile(const std::filesystem::path& text, const std::filesystem::path& folder,
                     std::vector<std::string>& registry, const SplitTrim* trim = nullptr,
                     std::vector<WrittenSizes>* written = nullptr);
// Reads the schedule list, then splits folder/"Pacemark.TXT" as above.
void SplitReportText(const std::filesystem::path& folder, ReportStore& store, const SplitTrim* trim = nullptr);
// Rebuilds folder/"Pacemark.TXT" from the report files in registry order
// (E reports from their twins) through a temporary file, then deletes the
// report and twin files. Does nothing when "Pacemark.TXT" is missing. A
// failure before the rename changes no file. When a report's file is gone
// it changes no file either: FileError with MissingReportsMessage(); the
// same, with AlteredReportsMessage(), when a file the join would read does
// not begin with its own marker line or is shorter than store.written says.
// When "Pacemark.TXT" is gone but the registry names reports, it is made
// again from them. Run it only after a split that ran to its end: it writes
// what the registry names, nothing else.
void JoinReportText(const std::filesystem::path& folder, const ReportStore& store);
// The message that names the reports whose files are gone (CP437 names).
std::string MissingReportsMessage(const std::vector<std::string>& names);
// The message that names the report files changed from outside since the
// split, each with what is wrong with it.
std::string AlteredReportsMessage(const std::vector<std::string>& names_and_faults);

}  // namespace pm
