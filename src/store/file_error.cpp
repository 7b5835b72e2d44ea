#include "store/file_error.h"

#include <cerrno>

#include "store/utf8_path.h"

namespace pm {

std::string FileErrorText(int errnum) {
  switch (errnum) {
    case ENOENT: return "File not found";
    // A file in the place of a folder on the way: "not found" would send
    // the user looking for the wrong thing.
    case ENOTDIR: return "Not a directory";
    // A pipe, a socket or a device where a file belongs (never written to).
    case ENXIO: return "Not a regular file";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return "File access denied";
    case ENOSPC:
#ifdef EDQUOT  // not every C library has quotas
    case EDQUOT:
#endif
    case EFBIG: return "Disk full";
    default: return "I/O error " + std::to_string(errnum);
  }
}

std::string WithPath(const std::string& text, const std::filesystem::path& path) {
  return text + ": \"" + Utf8Name(path) + "\"";
}

void ThrowFileError(int errnum, const std::filesystem::path& path) {
  throw FileError(WithPath(FileErrorText(errnum), path));
}

void ThrowCreateError(const std::filesystem::path& path, int errnum) {
  throw FileError("Cannot create file \"" + Utf8Name(path) + "\". " + FileErrorText(errnum));
}

void ThrowReadBeyondEnd(const std::filesystem::path& path) {
  throw FileError(WithPath("Read beyond end of file", path));
}

}  // namespace pm
