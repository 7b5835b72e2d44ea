// The floor for the report split: a plain C++ splitter that reads the text a
// line at a time and, at each marker line, starts a new report file and twin
// file, writing every line to both. No case-insensitive names, no trimming,
// no clean-up on failure.
//
//   baseline-split TEXT DIR
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: baseline-split TEXT DIR\n", stderr);
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 1;
  const std::string dir = std::string(argv[2]) + "/";
  FILE* report = nullptr;
  FILE* twin = nullptr;
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t n;
  while ((n = getline(&line, &capacity, in)) > 0) {
    if (std::memchr(line, '\f', n) || std::memchr(line, '\x02', n)) {
      const char* at = static_cast<const char*>(std::memchr(line, '@', n));
      if (at) {
        const char* end = at + 1;
        while (end<line + n&& static_cast<unsigned char>(*end)> 32) ++end;
        std::string name(at + 1, end);
        if (name.size() >= 3) {
          if (report) std::fclose(report);
          if (twin) std::fclose(twin);
          std::string twin_name = name;
          twin_name[2] = '~';
          report = std::fopen((dir + name).c_str(), "wb");
          twin = std::fopen((dir + twin_name).c_str(), "wb");
          if (!report || !twin) return 1;
        }
      }
    }
    if (report) {
      std::fwrite(line, 1, n, report);
      std::fwrite(line, 1, n, twin);
    }
  }
  if (report) std::fclose(report);
  if (twin) std::fclose(twin);
  std::free(line);
  std::fclose(in);
  return 0;
}
