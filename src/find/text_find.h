// Finding a text in the day's reports: case is ignored as the text view
// shows the characters (code page 437), and the reports are read as the view
// reads them, line by line, so a match's line and column are where the view
// shows it.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "find/text_scan.h"
#include "store/catalogue.h"

namespace pm {

// The byte that stands for `byte` and its other case: the small letter where
// CP437 has both (A..Z, the accented pairs such as C-cedilla and
// U-diaeresis, Sigma and Phi); every other byte stands for itself.
unsigned char FoldCp437(unsigned char byte);

// One text to look for, ignoring case; its matches in a line are found left
// to right and do not overlap.
class TextFinder {
 public:
  explicit TextFinder(std::string_view needle);  // CP437 bytes
  bool empty() const { return needle_.empty(); }
  std::size_t size() const { return needle_.size(); }
  // The column (from 0) of the first match at or after `from`, or npos.
  std::size_t Find(std::string_view line, std::size_t from = 0) const;
  bool Matches(std::string_view line) const { return Find(line) != std::string_view::npos; }
  // Whether a line can hold a match at all: a line holds no CR, LF or 0x1A.
  bool CanMatchInLines() const;
  // Two neighbouring bytes of the needle (one, for a needle of one byte)
  // that a line holding it must hold, chosen as the rarest pair in `sample`
  // (some of the text to be searched).
  NeedlePair RarestPair(std::string_view sample) const;
  // Whether the raw bytes of the text from `at` hold the needle: 1 when they
  // do, 0 when not, -1 when a CR (which a line drops) or the text's end is
  // in the way and only reading the line tells. A quick test at a pair's
  // place before its line is read.
  int RawMatchAt(std::string_view bytes, std::size_t at) const;

 private:
  std::string needle_;  // folded
  unsigned char first_[2];
  int firsts_ = 1;  // how many bytes a match can start with (1 or 2)
};

// One match: the list position of its report, its line (from 0) and its
// column (from 0) as the view shows them; `text` is the line's CP437 bytes,
// valid during the call only.
struct TextMatch {
  int item;
  int line;
  std::size_t column;
  std::string_view text;
};
using TextMatchFn = std::function<void(const TextMatch&)>;

// Every match of `finder` in the report files that the list's items name
// (folder + name), in list order: one read of each file. Empty items and
// names whose file is missing are passed over, as the view passes them
// over. FileError when a file is there but cannot be read.
void FindInReports(const std::filesystem::path& folder, const std::vector<ListItem>& items, const TextFinder& finder,
                   const TextMatchFn& match);

// Every line of the report files that the list's items name, in list
// order, read as FindInReports reads them (the same items passed over, the
// same FileError): `line(item, number from 0, CP437 text)`.
using ReportLineFn = std::function<void(int item, int line, std::string_view text)>;
void ForEachReportLine(const std::filesystem::path& folder, const std::vector<ListItem>& items,
                       const ReportLineFn& line);

// The matches in one line of the report at list position `item`, for a
// caller that has the lines without the files (a split not yet written).
void FindInLine(const TextFinder& finder, int item, int line, std::string_view text, const TextMatchFn& match);

}  // namespace pm
