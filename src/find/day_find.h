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
// shortening needs to see them. `found` may be called on another thread
// than the caller's, one call at a time, each report's lines in order, all
// before the return. `text` is split.Text() as mapped or read (MappedFile).
// `registered`, when given, is called on the caller's thread once
// `registry` is whole, while lines may still be counted. Throws FileError.
using FoundLine = std::function<void(std::size_t report, int line, std::string_view text)>;
void ScanAndFind(const ReportSplit& split, std::string_view text, std::vector<std::string>& registry,
                 const TextFinder& finder, const FoundLine& found, const std::function<void()>& registered = nullptr);

// A report text kept apart from the day (an archive), read piece by piece:
// each call gives the next piece, which ends just past an LF (the last one
// may end without), and an empty one at the end. Pieces stay valid until the
// next call.
using TextPieces = std::function<std::string_view()>;
// The pieces of bytes held whole: all of them at once.
TextPieces WholeText(std::string_view bytes);

// ScanAndFind over such a text: its reports registered as a split of it
// would register them, none shortened, the lines numbered as their files
// would get them. A 0x1A that begins a line ends the text.
void FindInReportText(const TextPieces& pieces, std::vector<std::string>& registry, const TextFinder& finder,
                      const FoundLine& found);
// Every line of such a text that a report file would get, in text order,
// with its report's registry index and its number in that report.
void VisitReportText(const TextPieces& pieces, std::vector<std::string>& registry, const FoundLine& visit);

}  // namespace pm
