// The watch list: names the user wants found in every new day and in the
// archived ones (a horse, a trainer, a jockey), each with a note, kept in a
// file of its own beside the settings.
//
// The file, one entry a line, CR LF: NAME TAB NOTE (CP437). A line that does
// not keep that shape (no tab, a second tab, a name that breaks the name
// rule, a note too long, a control byte, a name already listed ignoring
// case) is damaged: it is skipped and its number reported; blank lines are
// passed over. The file is written whole through a temporary file.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

inline constexpr const char* kWatchListFile = "Exec/Pacemark.WCH";
inline constexpr std::size_t kWatchNameCapacity = 31;
inline constexpr std::size_t kWatchNoteCapacity = 255;

struct WatchEntry {
  std::string name;  // CP437, 1..31 bytes, no control byte, no blank at either end
  std::string note;  // CP437, up to 255 bytes, no control byte
};

struct WatchList {
  std::vector<WatchEntry> entries;
  std::vector<int> damaged;  // the numbers (from 1) of the lines skipped
};

bool WatchNameOk(std::string_view name);
bool WatchNoteOk(std::string_view note);

// The list in `file`; an empty one when there is no such file. Throws
// FileError when it is there but cannot be read.
WatchList ReadWatchList(const std::filesystem::path& file);
// Replaces `file` by the entries (through a temporary file and a rename).
// Throws FileError.
void WriteWatchList(const std::filesystem::path& file, const std::vector<WatchEntry>& entries);
// The message that tells which lines of `file` were skipped; empty when none.
std::string DamagedWatchLinesMessage(const std::filesystem::path& file, const std::vector<int>& damaged);

// The entry of `name` ignoring case (as find ignores it), or nullopt.
std::optional<std::size_t> FindWatchEntry(const std::vector<WatchEntry>& entries, std::string_view name);
// Adds `name` with `note`, or gives a listed name (ignoring case) the new
// note and spelling in its place. False, changing nothing, when the name or
// the note breaks its rule.
bool PutWatchEntry(std::vector<WatchEntry>& entries, std::string_view name, std::string_view note);

}  // namespace pm
