/*
 * Finds many names at once with an Aho-Corasick automaton. The constructor builds a trie of the
 * folded names, fills in the failure steps breadth first, then gives every byte the step of its
 * folded form, so Scan and MayMatch look up raw bytes without folding them. Both only read the
 * tables; Scan adds the whole-word test and the ordering.
 */
#include "find/watch_match.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "find/text_find.h"

namespace pm {

bool IsWordByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0x80 && b <= 0xA5) ||
         (b >= 0xE0 && b <= 0xEB);
}

namespace {

const std::array<unsigned char, 256>& Folds() {
  static const std::array<unsigned char, 256> folds = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = FoldCp437(static_cast<unsigned char>(b));
    return t;
  }();
  return folds;
}

}  // namespace

WatchMatcher::WatchMatcher(const std::vector<std::string>& names) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  const auto& fold = Folds();
  next_.assign(256, kNone);
  out_.assign(1, 0);
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string& name = names[n];
    // An empty name keeps its slot, so the per-name vectors stay in step with the caller's
    // indexes, but it never enters the trie and is never reported.
    lengths_.push_back(name.size());
    word_start_.push_back(!name.empty() && IsWordByte(static_cast<unsigned char>(name.front())));
    word_end_.push_back(!name.empty() && IsWordByte(static_cast<unsigned char>(name.back())));
    if (name.empty()) continue;
    std::uint32_t state = 0;
    for (char c : name) {
      std::uint32_t& to = next_[state * 256 + fold[static_cast<unsigned char>(c)]];
      if (to == kNone) {
        to = static_cast<std::uint32_t>(out_.size());
        out_.push_back(0);
        next_.resize(next_.size() + 256, kNone);
      }
      // Looked up afresh because the resize may have moved next_ and left `to` dangling.
      state = next_[state * 256 + fold[static_cast<unsigned char>(c)]];
    }
    outputs_.push_back(static_cast<std::uint32_t>(n));
    out_next_.push_back(out_[state]);
    // The newest output becomes the head of the chain: equal names 0 and 1 leave out_ at 2, which
    // leads to 1 and then to 0, the end.
    out_[state] = static_cast<std::uint32_t>(outputs_.size());
  }
  // Breadth first: each state's missing steps are its failure state's, and
  // its outputs go on with the failure state's (a name that ends inside a
  // longer one).
  std::vector<std::uint32_t> fail(out_.size(), 0);
  std::deque<std::uint32_t> queue;
  for (int b = 0; b < 256; ++b) {
    std::uint32_t& to = next_[b];
    if (to == kNone) {
      to = 0;
    } else {
      fail[to] = 0;
      queue.push_back(to);
    }
  }
  while (!queue.empty()) {
    const std::uint32_t s = queue.front();
    queue.pop_front();
    if (out_[s] == 0) {
      out_[s] = out_[fail[s]];
    } else {
      // Chain the failure state's outputs after this state's own.
      std::uint32_t o = out_[s];
      while (out_next_[o - 1] != 0) o = out_next_[o - 1];
      // With the names "ab" and "b", the state of "ab" fails to that of "b", so its chain runs 1,
      // 2 and both names are seen at the last byte.
      if (o != out_[fail[s]]) out_next_[o - 1] = out_[fail[s]];
    }
    for (int b = 0; b < 256; ++b) {
      std::uint32_t& to = next_[s * 256 + b];
      if (to == kNone) {
        // The failure state is shallower than s, so breadth-first order has already completed its
        // row.
        to = next_[fail[s] * 256 + b];
      } else {
        fail[to] = next_[fail[s] * 256 + b];
        queue.push_back(to);
      }
    }
  }
  // Only the folded bytes are stepped on: the other case of each letter
  // takes its small letter's steps.
  for (std::size_t s = 0; s < out_.size(); ++s)
    for (int b = 0; b < 256; ++b) next_[s * 256 + b] = next_[s * 256 + fold[b]];
}

bool WatchMatcher::MayMatch(std::string_view line) const {
  std::uint32_t state = 0;
  for (char c : line) {
    state = next_[state * 256 + static_cast<unsigned char>(c)];
    if (out_[state]) return true;
  }
  return false;
}

void WatchMatcher::Scan(std::string_view line,
                        const std::function<void(std::size_t name, std::size_t column)>& match) const {
  if (empty()) return;
  std::vector<std::pair<std::size_t, std::size_t>> found;  // column, name
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    state = next_[state * 256 + static_cast<unsigned char>(line[i])];
    for (std::uint32_t o = out_[state]; o != 0; o = out_next_[o - 1]) {
      const std::size_t n = outputs_[o - 1];
      // Cannot go below 0, since reaching the state took at least that many bytes: a 3-byte name
      // ending at i = 5 begins at column 3.
      const std::size_t column = i + 1 - lengths_[n];
      if (word_start_[n] && column > 0 && IsWordByte(static_cast<unsigned char>(line[column - 1]))) continue;
      if (word_end_[n] && i + 1 < line.size() && IsWordByte(static_cast<unsigned char>(line[i + 1]))) continue;
      found.emplace_back(column, n);
    }
  }
  // Matches are found by where they end: "FOX" comes before "RED FOX RUN" although the longer name
  // begins first.
  std::sort(found.begin(), found.end());
  for (const auto& [column, n] : found) match(n, column);
}

}  // namespace pm
