/*
 * Checks, reads and writes the user identifier; reading and writing share one test, so neither
 * passes on an invalid one.
 */
#include "store/user_id.h"

#include <stdexcept>

#include "store/files.h"

namespace pm {

bool UserIdOk(std::string_view id) {
  if (id.size() != 4) return false;
  for (char c : id) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 33 || code > 126) return false;
  }
  return true;
}

std::string ReadUserId(const std::filesystem::path& file) {
  if (!FileExists(file)) return {};
  LineReader reader(file);
  std::string line;
  if (!reader.Next(line) || !UserIdOk(line)) return {};
  return line;
}

void WriteUserId(const std::filesystem::path& file, std::string_view id) {
  // Tested before the replacement is begun, so a bad identifier leaves the stored one as it was.
  if (!UserIdOk(id)) throw std::invalid_argument("not a user identifier");
  ReplaceFile out(file);
  out.WriteLine(id);
  out.Commit();
}

}  // namespace pm
