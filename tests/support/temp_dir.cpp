/*
 * Makes a new folder with a random name, keeps its path and deletes the folder with its contents
 * on destruction, ignoring errors then; failing to make one throws. The two helpers copy whole
 * files in binary mode.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace pm::test {

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp here: try random names until one is new.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "pacemark-test-%08x", static_cast<unsigned>(random()));
    std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    // False for a name already taken as well as for an error, so either one moves on to the next
    // name.
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
#else
  std::string tmpl = (std::filesystem::temp_directory_path() / "pacemark-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in tmpl.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // remove_all cannot empty a folder whose owner rights a test took away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace pm::test
