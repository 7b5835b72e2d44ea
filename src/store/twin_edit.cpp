#include "store/twin_edit.h"

#include <cstdint>
#include <string_view>

#include "store/files.h"
#include "store/performance_limit.h"

namespace pm {

namespace {

constexpr long kMostEdits = 2048;

// The pairing of `before` into `cut` where `before` is `cut` with lines left
// out, as a shortening makes it: each line with the first equal one not yet
// passed. Empty when `before` is not such a part of `cut`.
std::vector<long> InOrder(const std::vector<std::string>& before, const std::vector<std::string>& cut) {
  std::vector<long> pair(before.size(), -1);
  std::size_t j = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    while (j < cut.size() && cut[j] != before[i]) ++j;
    if (j == cut.size()) return {};
    pair[i] = static_cast<long>(j++);
  }
  return pair;
}

}  // namespace

std::vector<long> CommonLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<long> pair(a.size(), -1);
  // The lines alike at both ends pair up at once: an edit touches a few
  // lines in the middle.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    pair[head] = static_cast<long>(head);
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    pair[a.size() - 1 - tail] = static_cast<long>(b.size() - 1 - tail);
    ++tail;
  }
  const long n = static_cast<long>(a.size() - head - tail), m = static_cast<long>(b.size() - head - tail);
  if (n == 0 || m == 0) return pair;
  auto same = [&](long x, long y) { return a[head + x] == b[head + y]; };
  // The greedy shortest edit (forward): for every number of edits d, the
  // furthest point reached on each diagonal k = x - y. Each round's
  // furthest points are kept (2d + 1 of them) to walk the way back, so the
  // cost grows with the size of the edit, not with the size of the files.
  const long max = n + m;
  std::vector<long> v(static_cast<std::size_t>(2 * max + 3), 0);
  auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(k + max + 1)]; };
  std::vector<std::vector<std::int32_t>> rounds;
  long d = 0;
  for (;; ++d) {
    // An edit of thousands of lines rewrote the middle wholesale: its lines
    // pair with none (the ends paired above), and the rounds kept stay small.
    if (d > kMostEdits) return pair;
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      long y = x - k;
      while (x < n && y < m && same(x, y)) ++x, ++y;
      at(k) = x;
    }
    rounds.emplace_back(&at(-d), &at(d) + 1);
    const long end_k = n - m;
    if (end_k >= -d && end_k <= d && ((end_k + d) & 1) == 0 && at(end_k) >= n) break;
  }
  // Back from the end: each round's snake pairs its lines.
  long x = n, y = m;
  for (; d > 0; --d) {
    const std::vector<std::int32_t>& prev = rounds[static_cast<std::size_t>(d - 1)];
    auto was = [&](long k) { return static_cast<long>(prev[static_cast<std::size_t>(k + d - 1)]); };
    const long k = x - y;
    const long from_k = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
    const long from_x = was(from_k);
    const long start_x = from_k == k + 1 ? from_x : from_x + 1;  // after the one edit step
    while (x > start_x) {
      --x, --y;
      pair[static_cast<std::size_t>(head + x)] = static_cast<long>(head + y);
    }
    x = from_x;
    y = from_x - from_k;
  }
  while (x > 0 && y > 0) {
    --x, --y;
    pair[static_cast<std::size_t>(head + x)] = static_cast<long>(head + y);
  }
  return pair;
}

std::vector<std::string> CarryEditIntoTwin(const std::vector<std::string>& before,
                                           const std::vector<std::string>& after,
                                           const std::vector<std::string>& twin) {
  std::vector<std::string> cut;
  cut.reserve(twin.size());
  for (const std::string& line : twin) cut.emplace_back(PerformanceLimit::Cut(line));
  // The report as the split or a new limit wrote it is the twin with lines
  // left out; one written over from outside is paired as a diff pairs it.
  std::vector<long> in_twin = InOrder(before, cut);  // before -> twin line
  if (in_twin.size() != before.size()) in_twin = CommonLines(before, cut);
  const std::vector<long> in_after = CommonLines(before, after);  // before -> after line

  // The lines the edit added, each after the last line of `before` it kept
  // ahead of them (slot 0: before them all).
  std::vector<std::vector<std::size_t>> added(before.size() + 1);
  {
    std::vector<bool> kept(after.size(), false);
    for (long l : in_after)
      if (l >= 0) kept[static_cast<std::size_t>(l)] = true;
    std::size_t slot = 0, b = 0;
    for (std::size_t l = 0; l < after.size(); ++l) {
      if (kept[l]) {
        while (in_after[b] != static_cast<long>(l)) ++b;
        slot = ++b;
        continue;
      }
      added[slot].push_back(l);
    }
  }

  std::vector<std::string> out;
  out.reserve(twin.size() + after.size());
  auto add_after = [&](std::size_t slot) {
    for (std::size_t l : added[slot]) out.push_back(after[l]);
  };
  add_after(0);
  std::size_t t = 0;  // the next twin line not yet placed
  for (std::size_t b = 0; b < before.size(); ++b) {
    const long j = in_twin[b];
    if (j >= 0) {
      // The lines the report did not show up to this one stay, in place.
      for (; t < static_cast<std::size_t>(j); ++t) out.push_back(twin[t]);
      t = static_cast<std::size_t>(j) + 1;
    }
    if (in_after[b] < 0) continue;  // removed or changed by the edit
    out.push_back(j >= 0 ? twin[static_cast<std::size_t>(j)] : before[b]);
    add_after(b + 1);
  }
  for (; t < twin.size(); ++t) out.push_back(twin[t]);
  return out;
}

std::vector<std::string> ReadTextLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  LineReader reader(file);
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

std::uint64_t CarryEditIntoTwinFile(const std::filesystem::path& twin, const std::vector<std::string>& before,
                                    const std::filesystem::path& report) {
  const std::vector<std::string> lines = CarryEditIntoTwin(before, ReadTextLines(report), ReadTextLines(twin));
  ReplaceFile out(twin);
  std::uint64_t size = 0;
  for (const std::string& line : lines) {
    out.WriteLine(line);
    size += line.size() + 2;
  }
  out.Commit();
  return size;
}

}  // namespace pm
