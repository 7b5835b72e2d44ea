/*
 * Loads and saves one remembered line of text; a missing file loads as an empty string, and a save
 * takes effect at Commit.
 */
#include "store/kept_printer.h"

#include "store/files.h"

namespace pm {

std::string ReadKeptPrinter(const std::filesystem::path& file) {
  if (!FileExists(file)) return {};
  LineReader reader(file);
  std::string line;
  if (!reader.Next(line)) return {};
  return line;
}

void WriteKeptPrinter(const std::filesystem::path& file, std::string_view name) {
  ReplaceFile out(file);
  out.WriteLine(name);
  out.Commit();
}

}  // namespace pm
