// Running a command line from a test on Windows: through the command
// interpreter, standard output captured (standard error passes through).
#include <cstdio>

#include "support/run_command.h"

namespace pm::test {

CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  std::FILE* pipe = _popen(command.c_str(), "rb");
  if (pipe == nullptr) return r;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
  r.status = _pclose(pipe);
  return r;
}

std::string ShellQuote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace pm::test
