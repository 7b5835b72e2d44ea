/*
 * Parses the watch file into entries, changes them in memory and writes them back. ReadWatchList
 * and PutWatchEntry share the same rule checks and the same case-blind search, but a repeated name
 * is damage to the first and a replacement to the second. Nothing is kept between calls: the
 * caller holds the entries.
 */
#include "find/watch_list.h"

#include <algorithm>

#include "find/text_find.h"
#include "store/file_error.h"
#include "store/files.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

bool NoControlByte(std::string_view text) {
  // Without the cast a signed char would make CP437 bytes from 0x80 up negative, and accented
  // letters would count as control bytes.
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCp437(static_cast<unsigned char>(a[i])) != FoldCp437(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool WatchNameOk(std::string_view name) {
  return !name.empty() && name.size() <= kWatchNameCapacity && NoControlByte(name) && name.front() != ' ' &&
         name.back() != ' ';
}

bool WatchNoteOk(std::string_view note) { return note.size() <= kWatchNoteCapacity && NoControlByte(note); }

WatchList ReadWatchList(const fs::path& file) {
  WatchList list;
  // Something there that is no file (a folder) cannot be read: only no
  // entry at all is an empty list.
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as an entry
  // and goes on to the reader.
  if (!FileExists(file) && !fs::exists(fs::symlink_status(file, ec))) return list;
  LineReader reader(file);
  std::string line;
  // The number goes up for blank and damaged lines too, so the reported numbers are those of the
  // file.
  for (int number = 1; reader.Next(line); ++number) {
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    const std::string_view name = std::string_view(line).substr(0, tab);
    const std::string_view note =
        tab == std::string::npos ? std::string_view() : std::string_view(line).substr(tab + 1);
    // A second tab lands in the note, where the control-byte rule rejects it; of names equal but
    // for case the first is kept.
    if (tab == std::string::npos || !WatchNameOk(name) || !WatchNoteOk(note) || FindWatchEntry(list.entries, name)) {
      list.damaged.push_back(number);
      continue;
    }
    list.entries.push_back({std::string(name), std::string(note)});
  }
  return list;
}

void WriteWatchList(const fs::path& file, const std::vector<WatchEntry>& entries) {
  ReplaceFile out(file);
  // The name rule bars control bytes, tab among them, so on reading the first tab is where the
  // name ends.
  for (const WatchEntry& e : entries) out.WriteLine(e.name + '\t' + e.note);
  out.Commit();
}

std::string DamagedWatchLinesMessage(const fs::path& file, const std::vector<int>& damaged) {
  if (damaged.empty()) return {};
  std::string lines;
  for (std::size_t i = 0; i < damaged.size(); ++i) lines += (i ? ", " : "") + std::to_string(damaged[i]);
  return WithPath(damaged.size() == 1 ? "A damaged line of the watch list was skipped (line " + lines + ")"
                                      : "Damaged lines of the watch list were skipped (lines " + lines + ")",
                  file);
}

std::optional<std::size_t> FindWatchEntry(const std::vector<WatchEntry>& entries, std::string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (SameIgnoringCase(entries[i].name, name)) return i;
  return std::nullopt;
}

bool PutWatchEntry(std::vector<WatchEntry>& entries, std::string_view name, std::string_view note) {
  if (!WatchNameOk(name) || !WatchNoteOk(note)) return false;
  if (const auto at = FindWatchEntry(entries, name))
    entries[*at] = {std::string(name), std::string(note)};
  else
    entries.push_back({std::string(name), std::string(note)});
  return true;
}

}  // namespace pm
