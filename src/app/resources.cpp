#include "app/resources.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "store/files.h"

namespace pm {

namespace {
// The file under resources/ that carries a resource letter; X shares A's.
const char* FileOfResource(char name) {
  switch (name) {
    case 'A':
    case 'X': return "A-Report.HLP";
    case 'E': return "E-Report.HLP";
    case 'B': return "B-Report.HLP";
    case 'Z': return "DuzaDump.LST";
    default: return nullptr;
  }
}
}  // namespace

std::string_view ResourceBytes(char name) {
  const char* file = FileOfResource(name);
  if (file != nullptr) {
    for (const EmbeddedFile* e = kEmbeddedFiles; e->name != nullptr; ++e) {
      if (std::strcmp(e->name, file) == 0) return {reinterpret_cast<const char*>(e->data), e->size};
    }
  }
  // The five resources are compiled in; anything else is a fault of the build
  // or of the caller, never of the user's files.
  throw std::logic_error(std::string("no built-in resource ") + name);
}

void ExtractResource(char name, const std::filesystem::path& file) {
  const std::string_view bytes = ResourceBytes(name);
  OutFile out(file);
  out.Write(bytes);
  out.Close();
}

}  // namespace pm
