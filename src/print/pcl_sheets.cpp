#include "print/pcl_sheets.h"

#include <algorithm>
#include <cmath>

#include "store/files.h"

namespace pm {

namespace {

// The state a printer keeps between commands; a reset (ESC E) restores it.
// A value field holds at most five digits before the point, so a printer
// takes nothing beyond +-32767; report text can hold any digits, and the
// preview must read them without overflow.
constexpr double kValueLimit = 32767.0;
// The narrowest pitch and the smallest type a printer sets; a positive value
// below them (0.0000000001) would make the text advance beyond any number.
constexpr double kMinPitch = 0.1, kMinPoints = 0.25;

double Clamp(double value, double lo, double hi) { return std::isnan(value) ? lo : std::clamp(value, lo, hi); }

// A position in decipoints, kept in the printer's range.
int Position(double value) { return static_cast<int>(Clamp(value, -kValueLimit, kValueLimit)); }

struct PclState {
  bool landscape = false;
  bool legal = false;
  double pitch = 10.0;
  double points = 12.0;
  int stroke_weight = 0;
  int x = 0, y = 0;
};

class SheetReader {
 public:
  explicit SheetReader(std::string_view bytes) : bytes_(bytes) {}

  std::vector<PclSheet> Read() {
    while (at_ < bytes_.size()) {
      const char c = bytes_[at_];
      if (c == '\x1b') {
        Escape();
      } else if (c == '\f') {
        ++at_;
        EndSheet(/*always=*/true);
      } else if (c == '\r' || c == '\n') {
        ++at_;  // the writer places every line itself
      } else {
        Text();
      }
    }
    EndSheet(/*always=*/false);
    return std::move(sheets_);
  }

 private:
  void Text() {
    const std::size_t start = at_;
    while (at_ < bytes_.size() && bytes_[at_] != '\x1b' && bytes_[at_] != '\f' && bytes_[at_] != '\r' &&
           bytes_[at_] != '\n')
      ++at_;
    Current().texts.push_back({state_.x, state_.y, std::string(bytes_.substr(start, at_ - start))});
    // The cursor moves on by the text's width; the writer moves before each line anyway.
    state_.x = Position(state_.x + static_cast<double>(at_ - start) * 720 / state_.pitch);
  }

  // A byte that does not fit the sequence ends it and is read again as
  // what it is (text, a form feed), so a stray ESC in a report line cannot
  // swallow a sheet.
  void Escape() {
    ++at_;  // ESC
    if (at_ >= bytes_.size()) return;
    const char c = bytes_[at_];
    if (c < '!' || c > '~') return;
    ++at_;
    if (c == 'E') {  // reset: a printer ejects what it holds
      EndSheet(/*always=*/false);
      state_ = PclState{};
      return;
    }
    if (c > '/') return;  // a two-character sequence
    const char group = c;
    if (at_ >= bytes_.size()) return;
    const char kind = bytes_[at_];
    const bool symbol_set = group == '(' && kind >= '0' && kind <= '9';  // ESC ( 10U
    if (!symbol_set && (kind < '`' || kind > '~')) return;
    if (!symbol_set) ++at_;
    // Parameterised: ESC group kind (value letter)+, the last letter upper case.
    for (;;) {
      const double value = Number();
      if (at_ >= bytes_.size()) return;
      const char letter = bytes_[at_];
      const bool lower = letter >= 'a' && letter <= 'z', upper = letter >= 'A' && letter <= 'Z';
      if (!lower && !upper) return;
      ++at_;
      if (!symbol_set) Apply(group, kind, static_cast<char>(letter | 0x20), value);
      if (upper) return;
    }
  }

  void Apply(char group, char kind, char letter, double value) {
    if (group == '&' && kind == 'l') {
      if (letter == 'o') state_.landscape = static_cast<int>(value) == 1 || static_cast<int>(value) == 3;
      if (letter == 'a') state_.legal = static_cast<int>(value) == 3;
    } else if (group == '&' && kind == 'a') {
      if (letter == 'v') state_.y = Position(value);
      if (letter == 'h') state_.x = Position(value);
    } else if (group == '(' && kind == 's') {
      if (letter == 'h' && value > 0) state_.pitch = Clamp(value, kMinPitch, kValueLimit);
      if (letter == 'v' && value > 0) state_.points = Clamp(value, kMinPoints, kValueLimit);
      if (letter == 'b' && value >= -7 && value <= 7) state_.stroke_weight = static_cast<int>(value);
    }
  }

  // The run of sign, digit and point bytes is taken whole; its value is
  // read as the printer reads it (a sign, digits, a point, digits) and
  // saturates at the printer's limit, however many digits follow.
  double Number() {
    const std::size_t start = at_;
    while (at_ < bytes_.size() && (bytes_[at_] == '+' || bytes_[at_] == '-' || bytes_[at_] == '.' ||
                                   (bytes_[at_] >= '0' && bytes_[at_] <= '9')))
      ++at_;
    std::size_t i = start;
    const bool negative = i < at_ && bytes_[i] == '-';
    if (i < at_ && (bytes_[i] == '+' || bytes_[i] == '-')) ++i;
    double value = 0;
    for (; i < at_ && bytes_[i] >= '0' && bytes_[i] <= '9'; ++i)
      value = std::min(value * 10 + (bytes_[i] - '0'), kValueLimit);
    if (i < at_ && bytes_[i] == '.') {
      double weight = 1;
      for (++i; i < at_ && bytes_[i] >= '0' && bytes_[i] <= '9'; ++i) value += (bytes_[i] - '0') * (weight /= 10);
    }
    return Clamp(negative ? -value : value, -kValueLimit, kValueLimit);
  }

  PclSheet& Current() {
    if (!open_) {
      sheet_ = PclSheet{};
      open_ = true;
    }
    // The page takes the settings in force when it is printed.
    sheet_.landscape = state_.landscape;
    sheet_.legal = state_.legal;
    sheet_.pitch = state_.pitch;
    sheet_.points = state_.points;
    sheet_.stroke_weight = state_.stroke_weight;
    return sheet_;
  }

  void EndSheet(bool always) {
    if (!open_ && !always) return;
    if (!open_) Current();
    if (always || !sheet_.texts.empty()) sheets_.push_back(std::move(sheet_));
    open_ = false;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  PclState state_;
  PclSheet sheet_;
  bool open_ = false;
  std::vector<PclSheet> sheets_;
};

}  // namespace

std::vector<PclSheet> ParsePclSheets(std::string_view bytes) { return SheetReader(bytes).Read(); }

std::vector<PclSheet> ReadPclSheets(const std::filesystem::path& pcl) {
  InFile in(pcl);
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return ParsePclSheets(bytes);
}

PclPageGeometry GeometryOf(const PclSheet& sheet) {
  // Letter is 8.5 x 11 inches, legal 8.5 x 14. The logical page starts a
  // quarter inch in from the left edge in portrait and a fifth of an inch in
  // landscape; the default top margin is half an inch.
  const int short_side = 6120, long_side = sheet.legal ? 10080 : 7920;
  PclPageGeometry g;
  g.width = sheet.landscape ? long_side : short_side;
  g.height = sheet.landscape ? short_side : long_side;
  g.origin_x = sheet.landscape ? 144 : 180;
  g.origin_y = 360;
  return g;
}

}  // namespace pm
