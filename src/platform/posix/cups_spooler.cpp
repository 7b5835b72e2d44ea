#include "platform/posix/cups_spooler.h"

#include <cups/cups.h>

#include <vector>

#include "platform/posix/cups_dest_name.h"
#include "platform/posix/ipp_printer.h"
#include "platform/print_service.h"
#include "print/canvas.h"
#include "store/file_error.h"
#include "store/files.h"

namespace pm {

namespace {

constexpr std::size_t kTransferSize = 16384;

std::string Reason() {
  const char* text = cupsLastErrorString();
  std::string reason = text != nullptr && *text != '\0' ? text : "the print system gave no reason";
  // "Bad file descriptor" and the like say nothing to a user whose print
  // service is simply not running.
  if (cupsLastError() >= IPP_STATUS_ERROR_INTERNAL && !PrintServiceRunning()) reason = kNoPrintServiceText;
  return reason;
}

// Cancels a job that was created; the reason of the original failure is
// taken before, as cancelling sets a new one.
void Cancel(const std::string& printer, int job) { cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0); }

// One job of one document; raw data takes none of the destination's options.
// The job is watched once handed over (see WatchQueueJob).
SpooledJob Spool(const std::string& printer, const std::filesystem::path& file, const std::string& job_name,
                 const char* format) {
  if (printer.empty()) throw SpoolError(NoPrinterMessage());
  // The printer list names an instance "queue/instance"; its saved options
  // mean nothing to raw data, and jobs go to the queue itself.
  const std::string queue = SplitDestName(printer).queue;
  const bool raw = std::string(format) == CUPS_FORMAT_RAW;
  // Read before the job exists, so a missing file leaves nothing queued.
  InFile in(file);
  std::vector<char> buffer(kTransferSize);
  std::size_t n = in.Read(buffer.data(), buffer.size());

  auto failure = [&](const std::string& what) { return SpoolError("Printer \"" + printer + "\": " + what); };

  if (n == 0) {
    // CUPS takes no document without data, and an empty file prints nothing;
    // only make sure the printer is there, as a job would have.
    cups_dest_t* dest = GetNamedDest(queue);
    if (dest == nullptr) throw failure(Reason());
    cupsFreeDests(1, dest);
    return {};
  }

  int num_options = 0;
  cups_option_t* options = nullptr;
  if (!raw) {
    if (cups_dest_t* dest = GetNamedDest(printer)) {
      for (int i = 0; i < dest->num_options; ++i)
        num_options = cupsAddOption(dest->options[i].name, dest->options[i].value, num_options, &options);
      cupsFreeDests(1, dest);
    }
  }
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), job_name.c_str(), num_options, options);
  cupsFreeOptions(num_options, options);
  if (job == 0) throw failure(Reason());

  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, "Pacemark", format, 1) != HTTP_STATUS_CONTINUE) {
    const std::string reason = Reason();
    Cancel(queue, job);
    throw failure(reason);
  }

  try {
    for (; n > 0; n = in.Read(buffer.data(), buffer.size())) {
      if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.data(), n) != HTTP_STATUS_CONTINUE) {
        const std::string reason = Reason();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());  // ends the request so the cancel can be sent
        Cancel(queue, job);
        throw failure(reason);
      }
    }
  } catch (const FileError&) {
    cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    Cancel(queue, job);
    throw;
  }

  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) > IPP_STATUS_OK_CONFLICTING) {
    const std::string reason = Reason();
    Cancel(queue, job);
    throw failure(reason);
  }
  return WatchQueueJob(printer, queue, job);
}

}  // namespace

int CupsSpooler::SpoolRawFile(const std::string& printer, const std::filesystem::path& file,
                              const std::string& job_name) {
  return Spool(printer, file, job_name, CUPS_FORMAT_RAW).id;
}

SpooledJob CupsSpooler::SpoolPclFile(const std::string& printer, const std::filesystem::path& file,
                                     const std::string& job_name, PrintRoute route) {
  if (route == PrintRoute::kIppPcl) return SendPclToPrinter(printer, file, job_name);
  if (route == PrintRoute::kRawPcl) return Spool(printer, file, job_name, CUPS_FORMAT_RAW);
  return RawSpooler::SpoolPclFile(printer, file, job_name, route);
}

SpooledJob SpoolDocumentFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name,
                             const char* format) {
  return Spool(printer, file, job_name, format);
}

}  // namespace pm
