/*
 * Makes up a racing day from a seed and turns it into report text or an encoded data file. One
 * DayBuilder draws tracks, races, horses and their past races from a single generator, and its
 * writers append pages to one growing buffer. The buffer's length matters as much as its content,
 * because one identifier field must cross a 4096-byte block end and the finished text must fill
 * whole blocks. That text then either gets a user identifier put into its fields or is transformed
 * block by block behind a header block. Adding, dropping or reordering a random draw changes
 * everything drawn after it.
 */
#include "sample_day.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/working_folder.h"
#include "store/data_file.h"
#include "store/day_date.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/track_groups.h"

namespace pm {

namespace {

namespace fs = std::filesystem;

constexpr char kBar = '\xB3';
constexpr char kRule = '\xC4';
// The full block: the driver modes' box map prints it as "*" (0xFE would be a
// space there, leaving the graph boxes empty).
constexpr char kMark = '\xDB';
// The byte 0x01 opens an identifier field; the decoder puts the user
// identifier over it and the three bytes after it.
const std::string kIdField = std::string("\x01") + "___";

// Keep in step with tools/make_resources.py: the built-in schedule list names
// these tracks with these race counts, post times and distances, so the
// sample day's schedule print has lines to print.
struct ScheduleTrack {
  const char* code;
  int races;
  int first_post;  // minutes after noon
  int step;        // minutes between races
};
constexpr ScheduleTrack kScheduleTracks[] = {
    {"Aqu", 9, 30, 30}, {"Tam", 9, 50, 28}, {"Prx", 8, 55, 27}, {"FGx", 9, 70, 30}, {"GGx", 8, 285, 27}};
constexpr int kDistances[] = {60, 55, 70, 85, 65, 80, 90, 60, 50, 70, 85, 60, 100};  // tenths of a furlong
constexpr int kDistanceCount = sizeof kDistances / sizeof kDistances[0];
// Uses no random draw, so the distances stay fixed whatever the seed. Track 0, race 1 gives index
// 5, which is 80, or 8.0 furlongs.
int RaceDistance(int track_index, int race) { return kDistances[(track_index * 3 + race * 5) % kDistanceCount]; }
// Also fixed for every seed: on track 0, races 3 and 7 are on turf.
bool RaceTurf(int track_index, int race) { return (track_index + race) % 4 == 3; }

const char* const kNameFirst[] = {"Silver",  "Copper", "Northern", "Quiet",  "Harbor",  "Golden", "Midnight", "Crimson",
                                  "Autumn",  "Rapid",  "Gentle",   "Stormy", "Lucky",   "Royal",  "Velvet",   "Hidden",
                                  "Distant", "Bright", "Iron",     "Cedar",  "Maple",   "Winter", "Summer",   "Ocean",
                                  "Prairie", "Desert", "Misty",    "Amber",  "Scarlet", "Wild"};
const char* const kNameSecond[] = {
    "Pennant", "Lantern", "Ridge",  "Meridian", "Quill",  "Rover",   "Thunder", "Dancer",  "Arrow",   "Comet",
    "Harvest", "Echo",    "Falcon", "Compass",  "Banner", "Sparrow", "Voyage",  "Legend",  "Whisper", "Tide",
    "Beacon",  "Charm",   "Spirit", "Canyon",   "Anthem", "Breeze",  "Cadet",   "Drummer", "Emblem",  "Frontier"};
const char* const kTrainers[] = {"Kel", "Dro", "Mav", "Brn", "Ost", "Tal", "Ven", "Ruk", "Sol",
                                 "Fen", "Gar", "Hup", "Jor", "Lek", "Nim", "Pav", "Quo", "Rel",
                                 "Sab", "Tov", "Wex", "Yar", "Zel", "Bik", "Cor"};
const char* const kClasses[] = {"Maiden", "Claiming", "Allowance", "Stakes", "Mdn Claiming", "Starter Alw"};
const char* const kNotes[] = {"wide into the stretch, closed late",
                              "bumped at the start",
                              "steadied on the turn",
                              "set the pace, tired",
                              "rail trip, no room late",
                              "drew clear late",
                              "checked at the half",
                              "four wide, even"};
const char* const kDirtConditions[] = {"ft", "ft", "ft", "gd", "sy", "my"};
const char* const kTurfConditions[] = {"fm", "fm", "fm", "gd", "yl", "sf"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
template <typename T, std::size_t N>
constexpr int Count(T (&)[N]) {
  return static_cast<int>(N);
}

// mingw's C99 printf family is the GNU one, which its "printf" checks do not know.
#ifdef __MINGW32__
#define PM_PRINTF gnu_printf
#else
#define PM_PRINTF printf
#endif
std::string Fmt(const char* format, ...) __attribute__((format(PM_PRINTF, 1, 2)));
std::string Fmt(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // error. The clamp turns these into at most 255 characters or an empty string.
  return std::string(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// Widens but never cuts: text already longer than `width` comes back whole and pushes later
// columns to the right.
std::string Pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// An odds value in tenths as the four-character field: "12.0", " 4.5", "  .8".
std::string OddsField(int tenths) {
  // The upper limit, 99.9, is the largest value that fits four characters.
  tenths = std::clamp(tenths, 0, 999);
  std::string s = Fmt("%2d.%d", tenths / 10, tenths % 10);
  // Drops the zero before the point: 8 formats as " 0.8" and becomes "  .8", while 100 keeps its
  // "10.0".
  if (s[0] == ' ' && s[1] == '0') s[1] = ' ';
  return s;
}

std::string Furlongs(int tenths) { return Fmt("%2d.%df", tenths / 10, tenths % 10); }

// Twelve-hour clock without am or pm: 30 gives "12:30", and 285 gives hour 16, printed as " 4:45".
std::string PostTime(int minutes_after_noon) {
  int h = 12 + minutes_after_noon / 60;
  if (h > 12) h -= 12;
  return Fmt("%2d:%02d", h, minutes_after_noon % 60);
}

// Past races count back from the day, so an early day can give a negative number; it is raised to
// 0 before the unsigned conversion, which would otherwise wrap. The month index puts January at 0
// and stays inside the table even for month 0.
std::string ShortDate(int day_number) {
  Date d = DayToDate(static_cast<std::uint16_t>(std::max(0, day_number)));
  return Fmt("%02d%s", d.day, kMonths[(d.month + 11) % 12]);
}

struct PastRace {
  int gap = 0;  // days since the race before it
  int day_number = 0;
  std::string track;
  const char* condition = "ft";
  int speed = 0;
  int distance = 0;  // tenths of a furlong
  char surface = 'D';
  int early = 0, middle = 0, late = 0, figure = 0;
  std::string trainer;
  bool new_trainer = false;
  int beaten = 0;
  // Falls or stays level from left to right, as MakeHorse derives each value from the one before
  // it.
  int strength[3] = {0, 0, 0};
  const char* note = nullptr;  // a trip note printed under the line
};

struct Horse {
  int number = 0;
  std::string name;
  int weight = 0;
  std::string morning_line;
  std::vector<PastRace> past;  // newest first
  int fair = 0, pace = 0;      // odds in tenths
};

struct Race {
  int number = 0;
  int post = 0;
  int distance = 0;
  bool turf = false;
  std::string race_class;
  int purse = 0;
  // The level the horses' abilities are drawn around, and the reference line of the graph boxes.
  int par = 0;
  std::vector<Horse> horses;
};

struct Track {
  std::string code;
  std::vector<Race> races;
};

// Good for one day only: TrackOrder appends to all_codes_ and Build moves out_ away, so each day
// needs a new builder.
class DayBuilder {
 public:
  explicit DayBuilder(const SampleOptions& o) : options_(o), rng_(o.seed), date_(RaceDateLabel(o.day)) {}

  std::string Build();

 private:
  // `n` must not be zero. The result lies in 0 to n - 1.
  unsigned Rand(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  // Both ends are included, and `lo` may be negative: Range(-12, 8) is -12 plus a draw from 21
  // values.
  int Range(int lo, int hi) { return lo + static_cast<int>(Rand(static_cast<unsigned>(hi - lo + 1))); }
  template <std::size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[Rand(N)];
  }

  std::vector<std::string> TrackOrder();
  Track MakeTrack(const std::string& code, int index);
  Horse MakeHorse(const Race& race, const std::string& code, int number);
  void PriceField(Race& race);

  // Every line costs its text plus two bytes; TryStraddle and the filling in Build count on that.
  void Line(const std::string& text) {
    out_ += text;
    out_ += "\r\n";
  }
  // The 0x01 is the fifth byte here, after "ID: ". TryStraddle counts those four bytes, so the two
  // must change together.
  std::string IdText(int page) { return "ID: " + kIdField + Fmt("  %d", page); }
  void PageBreak(const std::string& heading, int page) { Line("\f" + heading + "   " + IdText(page)); }
  bool TryStraddle(const std::string& heading, int page);

  void WriteA(const Track& t, const std::string& name, bool main_track_only);
  void WriteE(const Track& t, const Race& r, const std::string& name);
  void WriteB(const Track& t, const Race& r, const std::string& name);
  void WriteHorseBox(const Race& r, const Horse& h, std::size_t max_lines, bool notes);

  SampleOptions options_;
  std::mt19937 rng_;
  std::string date_;
  // Filled by TrackOrder, which must run before MakeHorse picks other tracks from it.
  std::vector<std::string> all_codes_;
  std::string out_;
  bool straddled_ = false;
};

std::vector<std::string> DayBuilder::TrackOrder() {
  for (const std::string& row : TrackGroupRows()) {
    // Each row holds three-character codes in cells four apart, after a four-character lead. The
    // bound admits a last code without a trailing blank: in an 11-character row the codes start at
    // 4 and 8.
    for (std::size_t i = 4; i + 3 <= row.size(); i += 4) {
      if (row[i] != ' ') all_codes_.push_back(row.substr(i, 3));
    }
  }
  std::vector<std::string> order;
  // The schedule tracks go first and unshuffled, because MakeTrack uses a track's position in this
  // order as its index into kScheduleTracks.
  for (const ScheduleTrack& s : kScheduleTracks) order.emplace_back(s.code);
  std::vector<std::string> rest;
  for (const std::string& c : all_codes_) {
    if (std::find(order.begin(), order.end(), c) == order.end()) rest.push_back(c);
  }
  // Shuffles from the back, swapping each place with a random one at or before it. The standard
  // does not fix the draws of std::shuffle, so using that instead could give another order with
  // another library.
  for (std::size_t i = rest.size(); i > 1; --i) std::swap(rest[i - 1], rest[Rand(static_cast<unsigned>(i))]);
  order.insert(order.end(), rest.begin(), rest.end());
  return order;
}

Track DayBuilder::MakeTrack(const std::string& code, int index) {
  Track t;
  t.code = code;
  // Drawn even for schedule tracks, which replace all three values below; making the draws
  // conditional would shift every later one.
  int races = Range(7, 11), first = Range(30, 90), step = Range(25, 32);
  if (index < Count(kScheduleTracks)) {
    races = kScheduleTracks[index].races;
    first = kScheduleTracks[index].first_post;
    step = kScheduleTracks[index].step;
  }
  for (int r = 1; r <= races; ++r) {
    Race race;
    race.number = r;
    race.post = first + (r - 1) * step;
    race.distance = RaceDistance(index, r);
    race.turf = RaceTurf(index, r);
    race.race_class = Pick(kClasses);
    race.purse = Range(8, 120) * 1000;
    race.par = Range(66, 86);
    int field = Range(8, 12);
    for (int h = 1; h <= field; ++h) race.horses.push_back(MakeHorse(race, code, h));
    // Must follow the whole field, since each horse's odds depend on the scores of all the others.
    PriceField(race);
    t.races.push_back(std::move(race));
  }
  return t;
}

Horse DayBuilder::MakeHorse(const Race& race, const std::string& code, int number) {
  Horse h;
  h.number = number;
  h.name = std::string(Pick(kNameFirst)) + " " + Pick(kNameSecond);
  h.weight = Range(114, 124);
  // Centres all of this horse's ratings, so its past races resemble each other and the field has
  // stronger and weaker runners.
  const int ability = race.par + Range(-12, 8);
  std::string trainer = Pick(kTrainers), earlier_trainer = Pick(kTrainers);
  const int count = Range(4, 12);
  // How many of the newest races belong to the present trainer; `count` means no change. With 3,
  // races 0 to 2 carry the new name and race 2, the first under that trainer, gets the "+" flag.
  const int changed_at = (Rand(4) == 0 && earlier_trainer != trainer) ? Range(1, count) : count;
  int day = options_.day - Range(7, 40);
  for (int i = 0; i < count; ++i) {
    PastRace p;
    p.gap = Rand(8) == 0 ? Range(60, 150) : Range(7, 45);
    p.day_number = day;
    // Steps back to the next older race, so a gap belongs to the newer race of the pair.
    day -= p.gap;
    p.track = Rand(10) < 7 ? code : all_codes_[Rand(static_cast<unsigned>(all_codes_.size()))];
    p.surface = Rand(4) == 0 ? 'T' : (Rand(20) == 0 ? 'A' : 'D');
    p.condition = p.surface == 'T' ? Pick(kTurfConditions) : Pick(kDirtConditions);
    p.speed = Range(5, 25);
    // Most horses run near today's distance; the rest give the "d" mark.
    p.distance = Rand(3) == 0 ? kDistances[Rand(kDistanceCount)] : std::max(45, race.distance + 5 * Range(-1, 1));
    // The limits keep every rating at two digits, as the fixed columns of the reports expect.
    auto rating = [&](int spread) { return std::clamp(ability + Range(-spread, spread), 40, 99); };
    p.early = rating(12);
    p.middle = rating(10);
    p.late = rating(12);
    p.figure = rating(10);
    p.trainer = i < changed_at ? trainer : earlier_trainer;
    p.new_trainer = i == changed_at - 1 && changed_at < count;
    p.beaten = Range(0, 11);
    p.strength[0] = std::clamp(p.figure + Range(0, 8), 10, 99);
    p.strength[1] = std::max(10, p.strength[0] - Range(0, 4));
    p.strength[2] = std::max(10, p.strength[1] - Range(0, 4));
    if (Rand(7) == 0) p.note = Pick(kNotes);
    h.past.push_back(std::move(p));
  }
  return h;
}

// Two odds lines for the field, each a full set of chances that add up to
// one: "Fair" from the recent final figures, "Pace" from the recent pace
// ratings; and a morning line near the fair odds.
void DayBuilder::PriceField(Race& race) {
  auto odds = [&](auto rating) {
    std::vector<double> score;
    double best = -1e9;
    for (const Horse& h : race.horses) {
      double sum = 0;
      // Averages up to three of the newest races. A horse with no past would divide by zero, but
      // MakeHorse gives each at least four.
      std::size_t n = std::min<std::size_t>(3, h.past.size());
      for (std::size_t i = 0; i < n; ++i) sum += rating(h.past[i]);
      score.push_back(sum / static_cast<double>(n));
      best = std::max(best, score.back());
    }
    double total = 0;
    // Subtracting the best score first makes the top horse weigh exactly 1, so the exponentials
    // cannot overflow and the total is at least 1. A horse 9 points behind weighs about 0.37.
    for (double& s : score) total += (s = std::exp((s - best) / 9.0));
    std::vector<int> tenths;
    // A horse's chance is s / total, so its odds against are total / s - 1. Two equal horses give
    // 2 / 1 - 1 = 1.0, stored as 10.
    for (double s : score) tenths.push_back(static_cast<int>(std::clamp(std::lround((total / s - 1) * 10), 1L, 999L)));
    return tenths;
  };
  const std::vector<int> fair = odds([](const PastRace& p) { return double(p.figure); });
  const std::vector<int> pace = odds([](const PastRace& p) { return (p.early + p.middle + p.late) / 3.0; });
  static const struct {
    int upto;  // fair odds in tenths
    const char* text;
  } kLines[] = {{12, "1-1"},   {17, "3-2"},   {22, "2-1"},   {27, "5-2"},   {32, "3-1"},
                {37, "7-2"},   {45, "4-1"},   {55, "5-1"},   {70, "6-1"},   {90, "8-1"},
                {110, "10-1"}, {135, "12-1"}, {175, "15-1"}, {250, "20-1"}, {999, "30-1"}};
  for (std::size_t i = 0; i < race.horses.size(); ++i) {
    Horse& h = race.horses[i];
    h.fair = fair[i];
    h.pace = pace[i];
    // Takes the first row whose limit reaches the fair odds, so the rows must stay in rising
    // order: 40 passes 37 and stops at 45, "4-1". The last limit equals the clamp on the odds, so
    // a row is always found.
    for (const auto& l : kLines) {
      if (h.fair <= l.upto) {
        h.morning_line = l.text;
        break;
      }
    }
  }
}

// Starts a new page whose identifier field runs across the end of the
// current data block (its 0x01 the block's last byte), once per day, so
// every sample day exercises that case of the decoder.
bool DayBuilder::TryStraddle(const std::string& heading, int page) {
  if (straddled_) return false;
  // Lies in 1 to 4096; a buffer ending exactly on a block end counts as a whole block left.
  const std::size_t left = 4096 - out_.size() % 4096;  // bytes to the block end
  // "\f" + heading + pad + "ID: " puts the 0x01 at offset left - 1 when the
  // heading and its pad take left - 6 bytes; a few extra blank lines before
  // it move the page down by two bytes each.
  constexpr std::size_t kMaxHeading = 68, kMaxBlankLines = 20;
  // Must come before the subtraction below, which is unsigned and would wrap for a small `left`.
  if (left < heading.size() + 6) return false;
  std::size_t width = left - 6, blanks = 0;
  // With 80 bytes left the width starts at 74, and three blank lines bring it to 68. Six bytes of
  // blank lines, the form feed, 68 of heading and "ID: " make 79, so the 0x01 is the 80th and last
  // byte of the block.
  while (width > kMaxHeading && blanks < kMaxBlankLines) {
    width -= 2;
    ++blanks;
  }
  // Nothing has been written yet, so the caller can carry on with its current page. The second
  // test is needed because the loop can overshoot: 69 drops to 67, too narrow for a 68-character
  // heading.
  if (width > kMaxHeading || width < heading.size()) return false;
  for (std::size_t i = 0; i < blanks; ++i) Line("");
  out_ += "\f" + Pad(heading, width) + IdText(page) + "\r\n";
  straddled_ = true;
  return true;
}

void DayBuilder::WriteHorseBox(const Race& r, const Horse& h, std::size_t max_lines, bool notes) {
  static const std::string kTop =
      std::string("\xDA") + std::string(8, kRule) + "\xC2" + std::string(12, kRule) + "\xBF";
  static const std::string kBottom =
      std::string("\xC0") + std::string(8, kRule) + "\xC1" + std::string(12, kRule) + "\xD9";
  // The 41 columns before the box match the padding of the rows and of the bottom edge; the box is
  // 23 wide, two bars around a 21-column graph.
  Line(Pad(Fmt("%2d  %-20s %3d  ML %-5s", h.number, h.name.c_str(), h.weight, h.morning_line.c_str()), 41) + kTop +
       " Trn Bt Strength");
  const std::size_t n = std::min(max_lines, h.past.size());
  for (std::size_t i = 0; i < n; ++i) {
    const PastRace& p = h.past[i];
    std::string left = Fmt("%3d %5s %3s %2s%3d %s %c%3d%3d%3d", p.gap, ShortDate(p.day_number).c_str(), p.track.c_str(),
                           p.condition, p.speed, Furlongs(p.distance).c_str(), p.surface, p.early, p.middle, p.late);
    std::string graph(21, ' ');
    graph[8] = kBar;  // the reference line, column 51
    const int diff = p.figure - r.par;
    // One column stands for two points, rounded away from the line: 3 over par gives column 10, 3
    // under gives 6. At par the mark replaces the line itself, and far-off figures stop at the
    // edges.
    const int col = std::clamp(8 + (diff >= 0 ? (diff + 1) / 2 : -((1 - diff) / 2)), 0, 20);
    graph[static_cast<std::size_t>(col)] = kMark;
    Line(Pad(left, 41) + kBar + graph + kBar +
         Fmt(" %3s%c%2d %2d-%2d-%2d", p.trainer.c_str(), p.new_trainer ? '+' : ' ', p.beaten, p.strength[0],
             p.strength[1], p.strength[2]));
    // Notes come on top of `max_lines`, which counts races only.
    if (notes && p.note != nullptr) Line(std::string(18, ' ') + p.note);
  }
  Line(std::string(41, ' ') + kBottom);
}

void DayBuilder::WriteA(const Track& t, const std::string& name, bool main_track_only) {
  const std::string title = main_track_only ? "Main Track" : "Pacemark-A";
  static const std::string kCellCaption = "mk  E  M  L   F  ";
  static const std::string kOddsRule = "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4";
  const std::string header =
      " No " + Pad("Horse", 12) + " " + kCellCaption + kCellCaption + kCellCaption + " " + kOddsRule + "  ";
  int page = 1;
  Line("\f@" + name + "  " + t.code + "  " + title + "   " + date_ + "   " + IdText(page));
  Line("");
  // Counts the marker line and the blank line just written.
  int lines_on_page = 2;
  for (const Race& r : t.races) {
    if (main_track_only && r.turf) continue;
    // The race line, the odds caption, the header and the closing blank line, plus one row for
    // each horse.
    const int lines = 4 + static_cast<int>(r.horses.size());
    // Not tried at the top of a page, which would leave a page with no race on it. When it
    // succeeds it has already started the new page, so the length test is skipped. Otherwise races
    // stay whole: five fields of 12 bring the count to 82, and a sixth would pass 84 and moves on.
    if (lines_on_page > 2 && TryStraddle(t.code + "  " + title + "  (continued)", page + 1)) {
      ++page;
      Line("");
      lines_on_page = 2;
    } else if (lines_on_page + lines > 84) {
      PageBreak(t.code + "  " + title + "  (continued)   " + date_, ++page);
      Line("");
      lines_on_page = 2;
    }
    lines_on_page += lines;
    Line(Fmt(" Race %2d   Post %s   %s %s   %s   Purse %d   Par %d", r.number, PostTime(r.post).c_str(),
             Furlongs(r.distance).c_str(), r.turf ? "Turf" : "Dirt", r.race_class.c_str(), r.purse, r.par));
    Line(std::string(69, ' ') + "Fair Pace");
    Line(header);
    // The best and second-best figure shown in the table get "*" and "+".
    std::vector<int> figures;
    for (const Horse& h : r.horses)
      for (std::size_t i = 0; i < 3 && i < h.past.size(); ++i) figures.push_back(h.past[i].figure);
    // Sorts downwards through reverse iterators. Equal best figures fill both places, so of two
    // 90s the first printed gets "*" and the next "+".
    std::sort(figures.rbegin(), figures.rend());
    bool star_given = false, plus_given = false;
    for (const Horse& h : r.horses) {
      std::string row = Fmt("%3d ", h.number) + Pad(h.name.substr(0, 12), 12) + " ";
      for (std::size_t i = 0; i < 3; ++i) {
        if (i >= h.past.size()) {
          // As wide as one filled cell: two marks, 13 characters of ratings, the best mark and a
          // blank.
          row += std::string(17, ' ');
          continue;
        }
        const PastRace& p = h.past[i];
        // Turf is tested first, so a turf race on "sf" shows "t" and not the "o" of sloppy or
        // muddy dirt.
        char mk1 = p.surface == 'T' ? 't' : (p.condition[0] == 's' || p.condition[0] == 'm' ? 'o' : ' ');
        // A long gap hides a distance mark. Against 6.0 furlongs today, a past 7.0 is marked and a
        // 6.5 is not.
        char mk2 = p.gap >= 60 ? 'g' : (std::abs(p.distance - r.distance) >= 10 ? 'd' : ' ');
        char best = ' ';
        if (!star_given && p.figure == figures[0]) {
          best = '*';
          star_given = true;
        } else if (!plus_given && figures.size() > 1 && p.figure == figures[1]) {
          best = '+';
          plus_given = true;
        }
        row += std::string{mk1, mk2} + Fmt("%3d%3d%3d%4d", p.early, p.middle, p.late, p.figure) + best + " ";
      }
      row += " " + OddsField(h.fair) + " " + OddsField(h.pace) + "  ";
      Line(row);
    }
    Line("");
  }
}

void DayBuilder::WriteE(const Track& t, const Race& r, const std::string& name) {
  int page = 1;
  const std::string heading = t.code + Fmt("  Race %d", r.number) + "  Performances";
  Line("\f@" + name + "  " + heading + "   " + date_ + "   " + IdText(page));
  const std::string top = "\xC9" + std::string(78, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(78, '\xCD') + "\xBC";
  Line(top);
  Line("\xBA" +
       Pad(Fmt(" %s  Race %2d   Post %s    %s %s     %-12s  Purse %d", t.code.c_str(), r.number,
               PostTime(r.post).c_str(), Furlongs(r.distance).c_str(), r.turf ? "Turf" : "Dirt", r.race_class.c_str(),
               r.purse),
           78) +
       "\xBA");
  Line("\xBA" + Pad(Fmt(" Par %d     Field of %zu", r.par, r.horses.size()), 78) + "\xBA");
  Line(bottom);
  Line("");
  for (std::size_t i = 0; i < r.horses.size(); ++i) {
    if (i > 0) {
      // A straddling page takes the place of a regular break at this horse; otherwise a new page
      // starts before horses 6 and 11.
      if (TryStraddle(heading + "  (continued)", page + 1)) {
        ++page;
      } else if (i % 5 == 0) {
        PageBreak(heading + "  (continued)   " + date_, ++page);
      }
    }
    // 99 is more than the 12 past races a horse can have, so all of them print.
    WriteHorseBox(r, r.horses[i], 99, true);
    Line("");
  }
}

void DayBuilder::WriteB(const Track& t, const Race& r, const std::string& name) {
  Line("\x02@" + name + "  " + t.code + Fmt("  Race %d", r.number) + "  Pacemark-B   " + date_ + "   " + IdText(1));
  Line(Fmt(" %s  Race %2d   Post %s   %s %s   %s", t.code.c_str(), r.number, PostTime(r.post).c_str(),
           Furlongs(r.distance).c_str(), r.turf ? "Turf" : "Dirt", r.race_class.c_str()));
  Line("");
  int page = 1;
  for (const Horse& h : r.horses) {
    // Compares addresses to find the first horse, so `h` must stay a reference. There are no
    // regular page breaks here; only the straddling page raises the number.
    if (&h != &r.horses.front() && TryStraddle(t.code + Fmt("  Race %d", r.number) + "  Pacemark-B", page + 1)) ++page;
    WriteHorseBox(r, h, 6, false);
    Line("");
  }
}

std::string DayBuilder::Build() {
  // Comes before any MakeTrack call, as it fills the list of codes that past races draw on.
  const std::vector<std::string> order = TrackOrder();
  // Text before the first marker line belongs to no report.
  Line(" Pacemark daily reports   " + date_);
  Line("");
  // About eight reports a track, so even a small day spans several tracks
  // and groups; each track writes its A and X reports, then the E and B
  // reports race by race, as far as its share goes.
  const int tracks = static_cast<int>(
      std::min<std::size_t>(order.size(), static_cast<std::size_t>(std::max(1, (options_.reports + 7) / 8))));
  int written = 0;
  for (int round = 0; written < options_.reports; ++round) {
    // A day larger than the tracks carry starts again with other second and
    // third characters, so every name stays unique.
    static const std::string kSecond = "123456789abcdefghijklmnopqrstuvwxyz", kThird = "xyzpqrstuvw";
    // The second character changes each round and the third after 35 rounds: round 0 gives "1x",
    // round 34 "zx" and round 35 "1y".
    const char second = kSecond[static_cast<std::size_t>(round) % kSecond.size()];
    const char third = kThird[static_cast<std::size_t>(round) / kSecond.size() % kThird.size()];
    for (int ti = 0; ti < tracks && written < options_.reports; ++ti) {
      const Track t = MakeTrack(order[static_cast<std::size_t>(ti)], ti);
      const int remaining = options_.reports - written;
      // Divides what is left over the tracks still to come, rounding up: 20 reports on 3 tracks go
      // 7, 7 and 6. What a track has too few races to use passes to later tracks, or to another
      // round.
      int share = (remaining + (tracks - ti) - 1) / (tracks - ti);
      auto name = [&](char type, int number) {
        return std::string{type, second, third} + t.code + Fmt("%02d", number);
      };
      // Spends one report of the share and counts it as written, so each successful call must be
      // followed by exactly one report.
      auto take = [&] { return share > 0 ? (--share, ++written, true) : false; };
      if (take()) WriteA(t, name('A', 1), false);
      if (take()) WriteA(t, name('X', 1), true);
      for (const Race& r : t.races) {
        if (take()) WriteE(t, r, name('E', r.number));
        if (take()) WriteB(t, r, name('B', r.number));
      }
    }
  }
  if (!straddled_) {
    // No page of the day fell near a block end: end the text with one that
    // does, after lines of blanks.
    const std::string heading = " Pacemark daily reports  end";
    constexpr std::size_t kLeft = 60;  // bytes to the block end before that page
    std::size_t left = 4096 - out_.size() % 4096;
    // Aims to leave 60 bytes in a block. With 61 left the filler would be a single byte, too short
    // for a CR LF, so it runs on into the next block with 4097 bytes; fewer than 60 left does the
    // same.
    std::size_t fill = (left >= kLeft && left != kLeft + 1) ? left - kLeft : left + 4096 - kLeft;
    while (fill > 0) {
      std::size_t n = std::min<std::size_t>(fill, 80);
      // For 81 bytes, a line of 80 would leave 1, so it writes 79 and leaves 2.
      if (fill - n == 1) --n;  // every line takes at least its CR LF
      out_.append(n - 2, ' ');
      out_ += "\r\n";
      fill -= n;
    }
    // With 60 bytes left the width comes to 54, which holds this heading without blank lines, so
    // the attempt succeeds.
    TryStraddle(heading, 1);
  }
  // Fill the last block: blanks, then a line end.
  const std::size_t rest = (4096 - out_.size() % 4096) % 4096;
  if (rest >= 2) {
    out_.append(rest - 2, ' ');
    out_ += "\r\n";
  } else if (rest == 1) {
    out_ += ' ';
  }
  // A member is not moved on return by itself; the move avoids copying the whole day and leaves
  // the builder's buffer spent.
  return std::move(out_);
}

}  // namespace

std::string SampleSourceText(const SampleOptions& options) { return DayBuilder(options).Build(); }

std::string SampleReportText(const SampleOptions& options, std::string_view user_id) {
  // The replacement below relies on 0x01 appearing in identifier fields alone. An identifier is
  // cut to four characters, and a shorter one shortens the text, since the field's four bytes are
  // replaced and not padded.
  std::string text = SampleSourceText(options);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x01') text.replace(i, std::min<std::size_t>(4, text.size() - i), user_id.substr(0, 4));
  }
  return text;
}

void WriteSampleDataFile(const std::filesystem::path& file, const SampleOptions& options) {
  const std::string text = SampleSourceText(options);
  // Comes out even because Build fills its text to a multiple of 4096; the block size there and
  // here must agree.
  const std::size_t blocks = text.size() / kDataBlockSize;
  // The header has two bytes for the count. The test runs before the output file is opened.
  if (blocks > 0xFFFF) throw std::length_error("sample day too large for one data file");
  std::string block(kDataBlockSize, '\0');
  // Block count and day are stored low byte first, so 300 blocks give 0x2C, 0x01; the rest of the
  // header block is zero. It is written as it stands, without the transform the text blocks get.
  block[0] = static_cast<char>(blocks & 0xFF);
  block[1] = static_cast<char>(blocks >> 8);
  block[2] = static_cast<char>(options.day & 0xFF);
  block[3] = static_cast<char>(options.day >> 8);
  OutFile out(file);
  out.Write(block);
  for (std::size_t b = 0; b < blocks; ++b) {
    // Refills every byte of the reused buffer, so nothing of the header or the previous block
    // carries over.
    for (std::size_t i = 0; i < kDataBlockSize; ++i)
      block[i] = static_cast<char>(TransformByte(static_cast<unsigned char>(text[b * kDataBlockSize + i])));
    out.Write(block);
  }
  out.Close();
}

void LayOutSampleFolder(const std::filesystem::path& working_folder, const SampleOptions& options) {
  // Comes first because the data file goes into a sub-folder of the working folder.
  EnsureWorkingFolder(working_folder);
  WriteSampleDataFile(InFolder(working_folder, "Data/Pacemark.DAT"), options);
}

}  // namespace pm
