// The printing helper of pacemark-cli: the one program that loads the
// printing libraries for it. It lists printers, spools files and draws what
// the CLI's layout tells it, over the contract of cli/helper_protocol.h; it
// decides nothing about a job. Built twice from this entry: with CUPS alone
// (raw jobs and the printer list) and with the Qt printer as well.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/helper_protocol.h"
#include "cli/print_backend.h"
#include "print/raw_spooler.h"
#include "store/file_error.h"

#ifndef PACEMARK_QT_BACKEND
#define PACEMARK_QT_BACKEND 0
#endif

namespace {

using pm::cli::DecodeFields;
using pm::cli::EncodeFields;

// The third field of the greeting. The CLI compares it with the kind it wants and ends a helper of
// the other kind, so these two words must match the ones it uses.
constexpr const char* kKind = PACEMARK_QT_BACKEND ? "driver" : "raw";

// What went wrong, as the CLI shows it again on its side.
std::vector<std::string> ErrorAnswer(const std::exception_ptr& failure) {
  // Rethrowing gets the type back out of the exception_ptr. The second field picks what the CLI
  // throws on its side: "spool" gives SpoolError, "file" FileError, any other word PrinterError.
  try {
    std::rethrow_exception(failure);
  } catch (const pm::PrinterError& e) {
    return {"error", "printer", e.what()};
  } catch (const pm::SpoolError& e) {
    return {"error", "spool", e.what()};
  } catch (const pm::FileError& e) {
    return {"error", "file", e.what()};
  } catch (const std::exception& e) {
    return {"error", "printer", e.what()};
  }
}

// The CLI looks for "queued" only and takes any other word as printed.
const char* FateName(pm::JobFate fate) { return fate == pm::JobFate::kQueued ? "queued" : "printed"; }

// Carries out the requests in the order they came. Between them it keeps the current canvas, the
// PCL sheets gathered so far and a streamed failure nobody has been told of yet.
class Helper {
 public:
  // Carries out one request; the answer when it is one that has one.
  std::optional<std::vector<std::string>> Handle(const std::vector<std::string>& r) {
    const std::string& verb = r[0];
    // The CLI sends these without reading an answer. Answering one would put every later answer
    // one request behind, so a new streamed verb has to be listed here too.
    const bool streamed =
        verb == "font" || verb == "text" || verb == "page" || verb == "pcl-sheet" || verb == "pcl-text";
    // The first answered request after a streamed failure gets that failure as its answer and is
    // not carried out itself. If a "text" fails, the "page" after it is dropped and "end" returns
    // the error without reaching EndDoc. Clearing pending_ means it is told once, and the next
    // request runs as usual.
    if (!streamed && pending_) {
      std::exception_ptr failure = pending_;
      pending_ = nullptr;
      return ErrorAnswer(failure);
    }
    if (streamed && pending_) return std::nullopt;  // the document failed already
    try {
      std::vector<std::string> answer = Do(r);
      if (streamed) return std::nullopt;
      return answer;
    } catch (...) {
      if (!streamed) return ErrorAnswer(std::current_exception());
      pending_ = std::current_exception();
      return std::nullopt;
    }
  }

 private:
  std::vector<std::string> Do(const std::vector<std::string>& r) {
    const std::string& verb = r[0];
    // Field 0 is the verb, so arguments count from 1. A request that is too short becomes an error
    // answer instead of a read past the end.
    auto arg = [&](std::size_t i) -> const std::string& {
      if (i >= r.size()) throw pm::PrinterError("The printing helper got a request it does not know: " + verb + ".");
      return r[i];
    };
    auto number = [&](std::size_t i) { return std::atoi(arg(i).c_str()); };
    if (verb == "printers") {
      // The current index goes before the names, so the CLI finds the current name one place
      // further on: index 1 with printers A and B is sent as ok, 1, A, B, and without the "ok" B
      // stands at 1 + 1.
      std::vector<std::string> answer{"ok", std::to_string(Backend().printers().CurrentIndex())};
      for (auto& name : Backend().printers().Names()) answer.push_back(std::move(name));
      return answer;
    }
    if (verb == "select") {
      Backend().printers().SetCurrent(number(1));
      return {"ok"};
    }
    if (verb == "no-printer-message") return {"ok", Backend().printers().NoPrinterMessage()};
    if (verb == "kind") return {"ok", Backend().printers().KindOf(arg(1)) == pm::QueueKind::kRaw ? "raw" : "driver"};
    if (verb == "printer-kind") return {"ok", pm::PrinterKindName(Backend().printers().KindOfPrinter(arg(1)))};
    if (verb == "spool-pcl") {
      const std::optional<pm::PrintRoute> route = pm::PrintRouteNamed(arg(4));
      if (!route) throw pm::PrinterError("The printing helper got a route it does not know: " + arg(4) + ".");
      const pm::SpooledJob job =
          Backend().spooler().SpoolPclFile(arg(1), std::filesystem::path(arg(2)), arg(3), *route);
      return {"ok", std::to_string(job.id), FateName(job.fate)};
    }
    if (verb == "pcl-sheet") {
      pm::PclSheet sheet;
      sheet.landscape = arg(1) == "1";
      sheet.legal = arg(2) == "1";
      // The CLI writes pitch and points with 17 significant digits, enough for strtod to give the
      // same double back.
      sheet.pitch = std::strtod(arg(3).c_str(), nullptr);
      sheet.points = std::strtod(arg(4).c_str(), nullptr);
      sheet.stroke_weight = number(5);
      pcl_sheets_.push_back(std::move(sheet));
      return {"ok"};
    }
    if (verb == "pcl-text") {
      // Text carries no sheet number: it belongs to the sheet sent last, so the order of the
      // stream matters.
      if (pcl_sheets_.empty()) throw pm::PrinterError("The printing helper got PCL text before its sheet.");
      pcl_sheets_.back().texts.push_back({number(1), number(2), arg(3)});
      return {"ok"};
    }
    if (verb == "pcl-pdf") {
      // The gathered sheets are taken out before drawing, so that a WritePclPdf that throws does
      // not leave them for the next PDF.
      std::vector<pm::PclSheet> sheets = std::move(pcl_sheets_);
      pcl_sheets_.clear();
      Backend().WritePclPdf(sheets, std::filesystem::path(arg(1)), arg(2));
      return {"ok"};
    }
    if (verb == "spool")
      return {"ok", std::to_string(Backend().spooler().SpoolRawFile(arg(1), std::filesystem::path(arg(2)), arg(3)))};
    if (verb == "driver-output") {
      Backend().SetDriverOutput(std::filesystem::path(arg(1)));
      return {"ok"};
    }
    if (verb == "canvas") {
      if (arg(1) == "driver") {
        pdf_.reset();
        canvas_ = &Backend().printers().DriverCanvas();
      } else {
        const std::string& paper = arg(3);
        const pm::PdfPaper p = paper == "legal" ? pm::PdfPaper::kLegal
                               : paper == "a4"  ? pm::PdfPaper::kA4
                                                : pm::PdfPaper::kLetter;
        // Cleared first, because the assignment to pdf_ destroys the canvas this may point to, and
        // a PdfCanvas that throws leaves no canvas chosen.
        canvas_ = nullptr;
        pdf_ = Backend().PdfCanvas(std::filesystem::path(arg(2)), p);
        canvas_ = pdf_.get();
      }
      return {"ok"};
    }
    // All verbs not handled above end up here, an unknown one as well, so the backend exists
    // before that one is refused.
    pm::Canvas& canvas = Canvas();
    if (verb == "orientation") {
      canvas.SetOrientation(arg(1) == "landscape" ? pm::Orientation::Landscape : pm::Orientation::Portrait);
    } else if (verb == "size") {
      // The CLI reads these by position: width, height, resolution.
      return {"ok", std::to_string(canvas.PrintableWidth()), std::to_string(canvas.PrintableHeight()),
              std::to_string(canvas.Resolution())};
    } else if (verb == "begin") {
      canvas.BeginDoc();
    } else if (verb == "end") {
      canvas.EndDoc();
    } else if (verb == "abort") {
      canvas.Abort();
    } else if (verb == "job-name") {
      canvas.SetJobName(arg(1));
    } else if (verb == "job-id") {
      return {"ok", std::to_string(canvas.LastJobId()), FateName(canvas.LastJobFate())};
    } else if (verb == "font") {
      canvas.SetFont(arg(1), number(2), arg(3) == "1");
    } else if (verb == "text") {
      canvas.TextOut(number(1), number(2), arg(3));
    } else if (verb == "page") {
      canvas.NewPage();
    } else {
      throw pm::PrinterError("The printing helper got a request it does not know: " + verb + ".");
    }
    return {"ok"};
  }

  pm::cli::PrintBackend& Backend() {
    // Made at the first request that needs it, after the greeting, so a failure here travels back
    // as an error answer and the next request tries again.
    if (!backend_) {
#if PACEMARK_QT_BACKEND
      backend_ = pm::cli::MakeQtBackend();
#else
      backend_ = pm::cli::MakeRawBackend();
#endif
    }
    return *backend_;
  }

  pm::Canvas& Canvas() {
    // Without a "canvas" request, drawing goes to the driver printer.
    if (!canvas_) canvas_ = &Backend().printers().DriverCanvas();
    return *canvas_;
  }

  // Declared before pdf_ so that it is destroyed after it: a PDF canvas must not outlive its
  // backend.
  std::unique_ptr<pm::cli::PrintBackend> backend_;
  std::unique_ptr<pm::Canvas> pdf_;
  // Not owned: points to pdf_ or to the backend's driver canvas.
  pm::Canvas* canvas_ = nullptr;
  std::exception_ptr pending_;            // a streamed request's failure, not yet told
  std::vector<pm::PclSheet> pcl_sheets_;  // gathered for the next pcl-pdf
};

void Write(const std::vector<std::string>& fields) {
  const std::vector<std::string_view> views(fields.begin(), fields.end());
  const std::string line = EncodeFields(views);
  std::fwrite(line.data(), 1, line.size(), stdout);
  // The CLI waits for this line before it goes on, so it must not stay in the buffer.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* self = argc > 0 ? argv[0] : "pacemark-print";
  const std::string ours = std::to_string(pm::cli::kHelperProtocol);
  if (argc != 3 || std::string(argv[1]) != "--protocol") {
    std::fprintf(stderr, "%s: the printing helper of pacemark-cli, which starts it as: %s --protocol %s\n", self, self,
                 ours.c_str());
    return 2;
  }
  if (argv[2] != ours) {
    std::fprintf(stderr, "%s: protocol %s was asked for; this helper speaks protocol %s only\n", self, argv[2],
                 ours.c_str());
    // Greets even when refusing, so that the CLI can name the protocol this helper speaks.
    Write({pm::cli::kHelperGreeting, ours, "refused"});
    return pm::cli::kRefusedProtocolStatus;
  }
  // Accepted: the user's standard error is ours again.
  if (const char* fd = std::getenv(pm::cli::kHelperStderrVariable)) {
    const int user_stderr = std::atoi(fd);
    // Only a descriptor above standard error is taken: a value that is no number reads as 0, and
    // that is the request stream.
    if (user_stderr > STDERR_FILENO && ::dup2(user_stderr, STDERR_FILENO) >= 0) ::close(user_stderr);
    ::unsetenv(pm::cli::kHelperStderrVariable);
  }
  Write({pm::cli::kHelperGreeting, ours, kKind});

  // The requests come in the CLI's 64 KiB writes: read them as they come.
  std::setvbuf(stdin, nullptr, _IOFBF, 1 << 16);
  Helper helper;
  char* line = nullptr;
  std::size_t capacity = 0;
  // The loop ends when the CLI closes its end of the socket, which is how a job normally finishes.
  for (ssize_t n; (n = ::getline(&line, &capacity, stdin)) > 0;) {
    std::string_view text(line, static_cast<std::size_t>(n));
    if (text.back() == '\n') text.remove_suffix(1);
    if (auto answer = helper.Handle(DecodeFields(text))) Write(*answer);
  }
  std::free(line);
  return 0;
}
