/*
 * Finds the user's folder from the environment, USERPROFILE before HOME, and the program's own
 * path through /proc; either result is empty on failure.
 */
#include "platform/profile.h"

#include <cstdlib>
#include <system_error>

namespace pm {

std::filesystem::path ProfileFolder() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::filesystem::path ProgramPath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return p;
}

}  // namespace pm
