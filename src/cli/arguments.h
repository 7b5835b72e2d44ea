// The command line in UTF-8 on every system. Windows hands a program its
// arguments in UTF-16 and gives plain `main` them in the ANSI code page,
// which loses any character outside it; there the wide command line is read
// again and converted.
#pragma once
#include <string>
#include <vector>

namespace pm::cli {

class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  // The arguments, null-terminated, for as long as this object lives.
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
};

}  // namespace pm::cli
