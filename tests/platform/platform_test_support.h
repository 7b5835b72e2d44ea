// Helpers shared by the platform tests: environment overrides and the Qt
// application the printer classes need.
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

}  // namespace pm::test
