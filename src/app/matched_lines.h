// The lines of the day picked while the report text is read (in registry
// order), handed out in list order: what find and watch give before the
// report files are written.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/catalogue.h"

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
    // A hash of its own: with the library's string hash a table of a few
    // reports is searched key by key, for each of the day's items.
    struct NameHash {
      std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string_view, std::size_t, NameHash> index;
    for (std::size_t i = 0; i < registry.size() && i < lines_.size(); ++i)
      if (!lines_[i].empty()) index.emplace(registry[i], i);
    std::vector<int> last(lines_.size(), -1);
    std::vector<std::size_t> report_at(items.size(), lines_.size());  // none
    for (std::size_t i = 0; i < items.size() && !index.empty(); ++i) {
      if (items[i].name.empty()) continue;
      if (auto it = index.find(items[i].name); it != index.end()) {
        report_at[i] = it->second;
        last[it->second] = static_cast<int>(i);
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
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    room_ -= text.size();
    lines_[report].push_back(Line{line, std::string_view(at, text.size())});
  }
  std::vector<std::vector<Line>> lines_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0, room_ = 0;  // of the last block
};

}  // namespace pm
