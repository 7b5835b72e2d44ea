// The print file readers behind both renderers: the PCL page writer and the
// driver page renderer drawing on the trace canvas. The first input byte
// picks the layout, Legal and Duplex, and the printable size. The PCL stream
// of a print layout opens with the printer reset; each trace line is one
// JSON object. (A print file without a whole line prints no page at all.)
// The preview's reading of the PCL stream takes the writer's stream, which
// gives one sheet per form feed, and the raw input as a stream of its own.
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "platform/trace_canvas.h"
#include "print/page_renderer.h"
#include "print/pcl_sheets.h"
#include "print/pcl_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t knobs = data[0];
  const char layout = "GHIJGHIX"[knobs & 7];
  const bool legal = knobs & 8, duplex = knobs & 16;
  const auto prn =
      pm::fuzz::WriteScratch("Pacemark.PRN", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const auto pcl = pm::fuzz::ScratchDir() / "Pacemark.PCL";
  std::filesystem::remove(pcl);

  pm::PclPrintFile(prn, pcl, layout, legal, duplex);
  if (layout != 'X') {
    const std::string stream = pm::fuzz::ReadScratch(pcl);
    PM_FUZZ_CHECK(stream.empty() || stream.rfind("\x1B"
                                                 "E",
                                                 0) == 0);
    std::size_t feeds = 0;
    for (char c : stream) feeds += c == '\f';
    // Every form feed ends a sheet, even after a stray ESC in the text.
    const std::size_t sheets = pm::ParsePclSheets(stream).size();
    PM_FUZZ_CHECK(feeds == 0 ? sheets == 0 : sheets >= feeds);
  }
  pm::ParsePclSheets(std::string_view(reinterpret_cast<const char*>(data), size));

  std::ostringstream trace;
  const int width = (knobs & 32) ? 4934 : 1;  // a real page, or one pixel
  const int height = (knobs & 64) ? 6434 : 1;
  pm::TraceCanvas canvas(trace, width, height, (knobs & 128) ? 600 : 300);
  pm::WinPrintFile(prn, layout, canvas);
  std::istringstream lines(trace.str());
  for (std::string line; std::getline(lines, line);)
    PM_FUZZ_CHECK(!line.empty() && line.front() == '{' && line.back() == '}');
  return 0;
}
