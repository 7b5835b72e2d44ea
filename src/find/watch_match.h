// The watched names found in a line: each as a whole word (no letter or
// digit right before or after it, where the name itself begins or ends with
// one), case ignored as find ignores it. All names at once, in one pass over
// the line's bytes, whatever their number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// A letter or digit of CP437 (the accented letters and the Greek ones
// included): what a whole word may not touch.
bool IsWordByte(unsigned char byte);

class WatchMatcher {
 public:
  explicit WatchMatcher(const std::vector<std::string>& names);  // CP437
  bool empty() const { return lengths_.empty(); }
  std::size_t size() const { return lengths_.size(); }
  std::size_t length(std::size_t name) const { return lengths_[name]; }
  // Every whole-word match in `line`, by the column it begins at, then by
  // the name's place in the list: `match(name, column)`.
  void Scan(std::string_view line, const std::function<void(std::size_t name, std::size_t column)>& match) const;
  // Whether the line holds any of the names anywhere, word or not: a quick
  // test before the whole-word one.
  bool MayMatch(std::string_view line) const;

 private:
  // A trie of the folded names with its failure links folded into full
  // transitions: one table step per byte.
  std::vector<std::uint32_t> next_;          // state * 256 + folded byte
  std::vector<std::uint32_t> out_;           // by state: its first output + 1 in outputs_, 0 none
  std::vector<std::uint32_t> outputs_;       // name index, chained through out_next_
  std::vector<std::uint32_t> out_next_;      // by output: the next output + 1, 0 none
  std::vector<std::size_t> lengths_;         // by name
  std::vector<bool> word_start_, word_end_;  // by name: its first (last) byte is a word byte
};

}  // namespace pm
