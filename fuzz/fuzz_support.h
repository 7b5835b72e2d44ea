// What the fuzz targets share: a private scratch folder (the readers take
// files, as the program gives them) and a trace sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace pm::fuzz {

// A folder of this process's own, removed when it ends. The path is never
// destroyed: the removal runs at exit, after the destructors of statics made
// later than it was registered (the path's own among them).
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path& dir = *new std::filesystem::path([] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "pacemark-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return std::filesystem::path(pattern);
  }());
  return dir;
}

// Writes `bytes` to the scratch file `name` and returns its path.
inline std::filesystem::path WriteScratch(const std::string& name, std::string_view bytes) {
  const std::filesystem::path p = ScratchDir() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
  return p;
}

inline std::string ReadScratch(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Empties a scratch sub-folder, making it when missing.
inline std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path dir = ScratchDir() / name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

// Swallows what a trace canvas writes.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline std::ostream& NullStream() {
  static NullBuffer buffer;
  static std::ostream out(&buffer);
  return out;
}

// A check that failed: libFuzzer keeps the input that made it fail.
#define PM_FUZZ_CHECK(cond)                                                               \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

}  // namespace pm::fuzz
