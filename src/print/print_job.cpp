#include "print/print_job.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "store/files.h"

namespace pm {

JobStamp StampNow() {
  std::time_t now = std::time(nullptr);
  // Copied at once from the shared result (the program has one thread).
  const std::tm* shared = std::localtime(&now);
  std::tm local = shared != nullptr ? *shared : std::tm{};
  JobStamp s;
  s.weekday = local.tm_wday == 0 ? 7 : local.tm_wday;
  s.hour = local.tm_hour;
  s.minute = local.tm_min;
  s.second = std::min(local.tm_sec, 59);  // a leap second still prints as a time of day
  return s;
}

namespace {
bool TwoDigits(std::string_view t, std::size_t at, int max, int& out) {
  char a = t[at], b = t[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  out = (a - '0') * 10 + (b - '0');
  return out <= max;
}
}  // namespace

bool ParseStamp(std::string_view text, JobStamp& out) {
  if (text.size() != 10 || text[1] != ' ' || text[4] != ':' || text[7] != ':') return false;
  if (text[0] < '1' || text[0] > '7') return false;
  JobStamp s;
  s.weekday = text[0] - '0';
  if (!TwoDigits(text, 2, 23, s.hour) || !TwoDigits(text, 5, 59, s.minute) || !TwoDigits(text, 8, 59, s.second))
    return false;
  out = s;
  return true;
}

std::string ApplyIdStamp(std::string_view line, const JobStamp& stamp) {
  std::size_t at = line.find("ID: ");
  if (at == std::string_view::npos || at + 1 < 17) return std::string(line);
  // Keep "ID: " and the four identifier characters; drop what followed them.
  std::string out(line.substr(0, at + 8));
  char tail[32];
  std::snprintf(tail, sizeof tail, "    %d %02d:%02d:%02d", stamp.weekday, stamp.hour, stamp.minute, stamp.second);
  out += tail;
  return out;
}

void WriteStampedPrintFile(const std::filesystem::path& prn, const std::filesystem::path& folder,
                           const std::vector<ListItem>& items, const JobStamp& stamp) {
  OutFile out(prn);
  // Only a stamped line is made anew; the others go out as read, so a long
  // line is never held twice.
  std::string stamped;
  auto stamp_line = [&](std::string_view line) -> std::string_view {
    const std::size_t at = line.find("ID: ");
    if (at == std::string_view::npos || at + 1 < 17) return line;
    stamped = ApplyIdStamp(line.substr(0, at + 8), stamp);
    return stamped;
  };
  for (const auto& report : CheckedReportFiles(folder, items)) AppendLines(out, report, stamp_line);
  out.Close();
}

void WriteViewPrintFile(const std::filesystem::path& prn, const std::filesystem::path& source) {
  OutFile out(prn);
  if (!source.empty() && FileExists(source)) AppendLines(out, source);
  out.Close();
}

}  // namespace pm
