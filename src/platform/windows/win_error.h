// Windows error codes in the errno convention of the core's file errors, so
// the user reads the same texts on both systems.
#pragma once
#include "platform/windows/win_api.h"

#include <cerrno>

namespace pm {

inline int ErrnoFromWindows(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    default:
      // Any other code is shown as "I/O error <code>", unless its number
      // would read as one of the errors above.
      switch (code) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case ENOSPC:
        case EFBIG:
        case EEXIST: return EIO;
        default: return static_cast<int>(code);
      }
  }
}

}  // namespace pm
