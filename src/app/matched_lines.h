// The lines of the day picked while the report text is read (in registry
// order), handed out in list order: what find and watch give before the
// report files are written.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/catalogue.h"
#include "store/name_hash.h"

namespace pm {

// The matching lines of the day by registry index, handed out in list order.
class MatchedLines {
 public:
  using Keep = std::function<bool(std::string_view line)>;
  using LineFn = std::function<void(int item, int line, std::string_view text)>;
  // `keep` picks the lines Visit keeps; Add keeps its lines as they come.
  explicit MatchedLines(Keep keep = {}) : keep_(std::move(keep)) {}
  void Visit(std::size_t report, std::string_view line) {
    if (report >= line_number_.size()) {
      line_number_.resize(report + 1, 0);
      lines_.resize(report + 1);
    }
    const int n = line_number_[report]++;
    if (keep_ && keep_(line)) Kept(report, n, line);
  }
  // A matching line already numbered.
  void Add(std::size_t report, int line, std::string_view text) {
    if (report >= lines_.size()) lines_.resize(report + 1);
    Kept(report, line, text);
  }
  // A report listed in more than one place (an X report beside each A
  // report of its track) shows its matches at its last place.
  void Emit(const std::vector<std::string>& registry, const std::vector<ListItem>& items, const LineFn& emit) {
    // One flat table of the reports with lines, open addressing on a hash
    // of the name: a day's thousands of names cost no allocation each.
    std::size_t size = 16, with_lines = 0;
    for (std::size_t i = 0; i < registry.size() && i < lines_.size(); ++i) with_lines += !lines_[i].empty();
    while (size < 2 * with_lines) size *= 2;
    std::vector<std::uint32_t> slots(size, 0);  // registry index + 1; 0 is empty
    for (std::size_t i = 0; i < registry.size() && i < lines_.size(); ++i) {
      if (lines_[i].empty()) continue;
      std::size_t at = HashName(registry[i]) & (size - 1);
      while (slots[at] != 0 && registry[slots[at] - 1] != registry[i]) at = (at + 1) & (size - 1);
      if (slots[at] == 0) slots[at] = static_cast<std::uint32_t>(i + 1);  // the first of equal names stays
    }
    const auto find = [&](std::string_view name) -> std::size_t {
      for (std::size_t at = HashName(name) & (size - 1); slots[at] != 0; at = (at + 1) & (size - 1))
        if (registry[slots[at] - 1] == name) return slots[at] - 1;
      return lines_.size();
    };
    std::vector<int> last(lines_.size(), -1);
    std::vector<std::size_t> report_at(items.size(), lines_.size());  // none
    for (std::size_t i = 0; i < items.size() && with_lines != 0; ++i) {
      if (items[i].name.empty()) continue;
      if (const std::size_t r = find(items[i].name); r != lines_.size()) {
        report_at[i] = r;
        last[r] = static_cast<int>(i);
      }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t r = report_at[i];
      if (r == lines_.size() || last[r] != static_cast<int>(i)) continue;
      for (const Line& l : lines_[r]) emit(static_cast<int>(i), l.line, l.text);
    }
  }

 private:
  Keep keep_;
  std::vector<int> line_number_;
  // A kept line's number and its bytes, copied while they are at hand (a
  // common needle matches tens of thousands of lines, all over the text)
  // into blocks that never move, so that handing them out reads them in
  // the order they were kept.
  struct Line {
    int line;
    std::string_view text;
  };
  void Kept(std::size_t report, int line, std::string_view text) {
    static constexpr std::size_t kBlock = 256 * 1024;
    if (text.size() > room_) {
      room_ = std::max(kBlock, text.size());
      blocks_.push_back(std::unique_ptr<char[]>(new char[room_]));
      free_ = blocks_.back().get();
    }
    if (!text.empty()) std::memcpy(free_, text.data(), text.size());
    lines_[report].push_back(Line{line, std::string_view(free_, text.size())});
    free_ += text.size();
    room_ -= text.size();
  }
  std::vector<std::vector<Line>> lines_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the last block's first byte not used
  std::size_t room_ = 0;  // its bytes from there on
};

}  // namespace pm
