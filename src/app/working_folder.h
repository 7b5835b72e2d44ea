// The working folder under the user's profile, and its fixed names.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace pm {

inline constexpr const char* kNoProfileText =
    "Neither HOME nor USERPROFILE is set: there is no profile folder to keep the working folder in.";

// profile/"QuillrockData"/"Pacemark"; FileError(kNoProfileText) when the
// profile is empty.
std::filesystem::path WorkingFolderOf(const std::filesystem::path& profile);

// Creates the working folder and its sub-folders Exec, Data, Help, Archive
// when they are missing. Throws FileError.
void EnsureWorkingFolder(const std::filesystem::path& folder);

// Deletes the installer leftovers from the profile folder, in order.
void DeleteLeftovers(const std::filesystem::path& profile);

// A relative name of the working folder ("Exec/Pacemark.OPT"), matched
// ignoring case.
std::filesystem::path InFolder(const std::filesystem::path& folder, std::string_view relative);

}  // namespace pm
