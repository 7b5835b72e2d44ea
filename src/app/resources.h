// The built-in resource files, compiled in from resources/.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace pm {

struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedFile kEmbeddedFiles[];  // ends with a null name

// The bytes of resource "A", "X", "E", "B" or "Z" (X is A's bytes).
std::string_view ResourceBytes(char name);

// Creates (or truncates) `file` and copies the whole resource into it.
// Throws FileError ("Cannot create file ...").
void ExtractResource(char name, const std::filesystem::path& file);

}  // namespace pm
