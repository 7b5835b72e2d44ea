// The check that a lock was taken on the file its name stands for.
#pragma once
#include <filesystem>

namespace pm {

// Whether the open file `fd` is the one `path` names now (a link itself,
// not its target): the same device and the same file number on it. A file
// renamed over the name, on the same device, is another file: a lock on the
// one it replaced guards nothing.
bool IsFileNamed(int fd, const std::filesystem::path& path);

}  // namespace pm
