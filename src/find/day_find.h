// The day's find before its report files are written: one read of the
// report text that registers its reports as a split does and finds a text
// in the lines their report files will get.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "find/text_find.h"
#include "store/report_split.h"

namespace pm {

// Fills `registry` as split.Scan would, in one read of the text that also
// finds `finder`: `found` gets each line a report file gets that holds a
// match, with the report's registry index and the line's number in that
// file (from 0). The lines between are passed over in bulk where no
// shortening needs to see them. Throws FileError.
using FoundLine = std::function<void(std::size_t report, int line, std::string_view text)>;
void ScanAndFind(const ReportSplit& split, std::vector<std::string>& registry, const TextFinder& finder,
                 const FoundLine& found);

}  // namespace pm
