#include "store/reprice.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/files.h"

namespace pm {

namespace {

constexpr std::size_t kTableWidth = 80;
// Columns 70 to 78: the rule over the two odds fields, a down-tee over each
// decimal point.
constexpr std::string_view kOddsRule = "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4";
constexpr std::size_t kField1 = 69;  // columns 70..73, 0-based
constexpr std::size_t kField2 = 74;  // columns 75..78
constexpr std::size_t kFieldWidth = 4;

bool IsHeaderLine(std::string_view line) {
  return line.size() == kTableWidth && line.substr(69, kOddsRule.size()) == kOddsRule;
}

bool IsOddsRow(std::string_view line) { return line.size() == kTableWidth && line[71] == '.' && line[76] == '.'; }

// A field as a decimal number: leading blanks skipped, a sign allowed, the
// integer part optional, reading stops at the first character that does not
// belong to the number and keeps what was read. Independent of the locale.
double ReadField(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  std::string number;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') number += field[i++];
  if (i < field.size() && field[i] == '.') {
    number += field[i++];
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') number += field[i++];
  }
  double value = 0.0;
  if (number.find_first_of("0123456789") == std::string::npos) return 0.0;
  if (number.front() == '.') number.insert(number.begin(), '0');
  std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
  return negative ? -value : value;
}

// `value` rounded to one decimal, right-aligned in at least four characters.
// Rounding is half away from zero on the value's 15-digit decimal form, as a
// desk calculator would, so 0.25 gives 0.3 (plain binary rounding gives 0.2).
std::string FormatOneDecimal(double value) {
  // Fields of four characters cannot read as anything unbounded; keep the
  // formatting total all the same.
  if (!std::isfinite(value)) return std::string(kFieldWidth, '*');
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  bool negative = !sci.empty() && sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  // sci is "d.dddddddddddddde±XX".
  std::string digits;
  digits += sci[0];
  std::size_t e = sci.find('e');
  digits.append(sci.substr(2, e - 2));
  int exponent = std::stoi(std::string(sci.substr(e + 1)));
  // Keep the digits down to tenths: exponent + 2 of them.
  int keep = exponent + 2;
  std::string tenths;  // the value times ten, as a decimal integer
  if (keep <= 0) {
    tenths = (keep == 0 && digits[0] >= '5') ? "1" : "0";
  } else {
    bool round_up = static_cast<std::size_t>(keep) < digits.size() && digits[keep] >= '5';
    tenths = digits.substr(0, std::min<std::size_t>(keep, digits.size()));
    if (static_cast<std::size_t>(keep) > digits.size()) tenths.append(keep - digits.size(), '0');
    if (round_up) {
      std::size_t k = tenths.size();
      while (k > 0 && tenths[k - 1] == '9') tenths[--k] = '0';
      if (k == 0)
        tenths.insert(tenths.begin(), '1');
      else
        ++tenths[k - 1];
    }
  }
  std::size_t nonzero = tenths.find_first_not_of('0');
  if (nonzero == std::string::npos) {
    tenths = "0";
    negative = false;  // no "-0.0"
  } else {
    tenths.erase(0, nonzero);
  }
  if (tenths.size() < 2) tenths.insert(tenths.begin(), '0');
  std::string text = (negative ? "-" : "") + tenths.substr(0, tenths.size() - 1) + "." + tenths.back();
  if (text.size() < kFieldWidth) text.insert(0, kFieldWidth - text.size(), ' ');
  return text;
}

// Puts the first four characters of `text` at `at`, then blanks a leading
// zero after a blank (0.4 is shown as "  .4").
void PlaceField(std::string& row, std::size_t at, const std::string& text) {
  row.replace(at, kFieldWidth, text.substr(0, kFieldWidth));
  if (row[at] == ' ' && row[at + 1] == '0') row[at + 1] = ' ';
}

// What the rows of one table add up to, found on a first reading of them.
struct TableSums {
  std::size_t rows = 0;      // lines between the header line and the ending line
  bool ended = false;        // an ending line follows (not the end of the file)
  bool unpriceable = false;  // a field of -1 or less: no chance to share out
  double sx = 0, sy = 0;
};

bool Scratched(std::string_view line) { return line.find('!') != std::string_view::npos; }
bool InTable(std::string_view line) { return Scratched(line) || IsOddsRow(line); }

// Reads one table's rows from `scan`, up to and including its ending line.
TableSums SumTable(LineReader& scan) {
  TableSums t;
  std::string line;
  while (scan.Next(line)) {
    if (!InTable(line)) {
      t.ended = true;
      break;
    }
    ++t.rows;
    if (Scratched(line)) continue;
    const double x = ReadField(std::string_view(line).substr(kField1, kFieldWidth));
    const double y = ReadField(std::string_view(line).substr(kField2, kFieldWidth));
    if (x <= -1 || y <= -1) t.unpriceable = true;
    if (t.unpriceable) continue;
    t.sx += 1 / (x + 1);
    t.sy += 1 / (y + 1);
  }
  return t;
}

// Writes a table's rows, read again from `copy`, re-priced so that each
// field's chances 1/(v+1) add up to one again; the "!" rows are dropped. A
// table with a field of -1 or less is written exactly as it was read.
void WriteTable(const TableSums& t, LineReader& copy, OutFile& out) {
  std::string row;
  for (std::size_t i = 0; i < t.rows && copy.Next(row); ++i) {
    if (t.unpriceable) {
      out.WriteLine(row);
      continue;
    }
    if (Scratched(row)) continue;
    const double x = ReadField(std::string_view(row).substr(kField1, kFieldWidth));
    const double y = ReadField(std::string_view(row).substr(kField2, kFieldWidth));
    PlaceField(row, kField1, FormatOneDecimal((x + 1) * t.sx - 1));
    PlaceField(row, kField2, FormatOneDecimal((y + 1) * t.sy - 1));
    out.WriteLine(row);
  }
}

}  // namespace

// Two readers walk the file: `scan` reads each table ahead for its sums,
// `copy` follows and writes. No table is held, however long it is.
void RepriceReportFile(const std::filesystem::path& file, const std::filesystem::path& temp) {
  std::optional<LineReader> copy(std::in_place, file), scan(std::in_place, file);
  ReplaceFile out(file, temp);
  std::string line;
  while (copy->Next(line)) {
    scan->Skip();
    out.WriteLine(line);
    if (!IsHeaderLine(line)) continue;
    const TableSums table = SumTable(*scan);
    WriteTable(table, *copy, out);
    // The ending line closes the table; even a header line here opens none.
    if (table.ended && copy->Next(line)) out.WriteLine(line);
  }
  // Closed first: Windows renames over no file that is open.
  copy.reset();
  scan.reset();
  out.Commit();
}

}  // namespace pm
