// Helpers shared by the platform tests: environment overrides, the Qt
// application the printer classes need, and running a checking tool.
#pragma once
#include <optional>
#include <string>

namespace pm::test {

// Sets (or, with nullopt, unsets) one environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Creates the process's QGuiApplication on first use (offscreen unless the
// environment chose a platform).
void EnsureGuiApp();

struct CommandResult {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};
// Runs a shell command line.
CommandResult RunCommand(const std::string& command);

// Quotes a string for the shell.
std::string ShellQuote(const std::string& s);

}  // namespace pm::test
