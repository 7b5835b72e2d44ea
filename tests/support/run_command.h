// Running a shell command line from a test and capturing what it says.
#pragma once
#include <string>

namespace pm::test {

struct CommandResult {
  int status = -1;     // the exit status, -1 when it did not exit normally
  std::string output;  // standard output
  std::string errors;  // standard error, kept apart
};

// Runs `command` with /bin/sh -c, both streams read to their end.
CommandResult RunCommand(const std::string& command);

// Quotes one word for the shell, whatever bytes it holds.
std::string ShellQuote(const std::string& s);

}  // namespace pm::test
