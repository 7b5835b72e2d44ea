// Where the user's files and the running program are.
#pragma once
#include <filesystem>

namespace pm {

// The user's profile folder: USERPROFILE when it is set and not empty (the
// name the program has always read), else HOME; an empty path when neither is.
std::filesystem::path ProfileFolder();

// The full path of the running program, from /proc/self/exe; empty when the
// system does not say.
std::filesystem::path ProgramPath();

}  // namespace pm
