// What the renderers need of a printer: the driver printer in the program,
// a trace in the CLI and the tests.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "print/print_route.h"

namespace pm {

enum class Orientation { Portrait, Landscape };

// The one wording for "there is nothing to print on", and the one for a
// print service that is not running at all.
inline constexpr const char* kNoPrinterText = "No printer is installed.";
inline constexpr const char* kNoPrintServiceText = "The print service is not running.";

// A printer failure (no printer, a document that cannot begin); its text is
// shown to the user.
class PrinterError : public std::runtime_error {
 public:
  explicit PrinterError(const std::string& message) : std::runtime_error(message) {}
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetOrientation(Orientation o) = 0;  // before BeginDoc
  // Printable area in device pixels, as the current orientation gives it.
  virtual int PrintableWidth() = 0;
  virtual int PrintableHeight() = 0;
  virtual int Resolution() = 0;  // device pixels per inch
  virtual void BeginDoc() = 0;
  virtual void SetFont(const std::string& name, int points, bool bold) = 0;
  // Draws CP437 `text` with its top-left corner at device (x, y).
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  // Ends a begun document after a failure, printing nothing more.
  virtual void Abort() {}
  // The name the print system shows for the next document (before BeginDoc).
  virtual void SetJobName(const std::string& /*utf8*/) {}
  // The print system's number of the document last ended, 0 when there is
  // none or it cannot be told.
  virtual int LastJobId() { return 0; }
  // What became of the document last ended, as far as the canvas watched it.
  virtual JobFate LastJobFate() { return JobFate::kPrinted; }
};

}  // namespace pm
