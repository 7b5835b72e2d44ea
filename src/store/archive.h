// Archives of report texts.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "store/catalogue.h"

namespace pm {

// The archive name rule: 1..12 characters above 32, none of "*+,/:;<=>?\|
// and the quotation mark, at most one "." that is not first and has at most
// three characters after it; never the name of one of the program's work
// files ("Pacemark.PRN", "Pacemark.PCL", "Pacemark.TMP", any case); and a
// name every system keeps as a file of that name (IsPortableFileName: no
// device name, no dot or blank at the end).
bool ArchiveNameOk(std::string_view name);

// Writes the checked items' report files, in list order, to `archive`
// through a temporary file and a rename. Throws FileError.
void SaveArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                 const std::vector<ListItem>& items);

// Replaces `to` by a line-by-line copy of `from` (CR LF line ends), through a
// temporary file and a rename. Throws FileError.
void CopyTextFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pm
