/*
 * Answers questions about CUPS queues: default paper, raw or not, newest job of a title, and
 * whether the scheduler can be reached. Printer names are split into queue and instance before
 * CUPS sees them. An empty or unknown printer gives an empty, false or zero answer instead of an
 * error.
 */
#include "platform/print_service.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include "platform/posix/cups_dest_name.h"
#include "print/canvas.h"

namespace pm {

namespace {

// A media keyword as queues carry it: "na_letter_8.5x11in", "na-letter", a
// PPD name ("Letter") or the short names lpadmin takes ("letter", "a4").
const pwg_media_t* MediaNamed(const std::string& media) {
  if (const pwg_media_t* m = pwgMediaForPWG(media.c_str())) return m;
  if (const pwg_media_t* m = pwgMediaForLegacy(media.c_str())) return m;
  if (const pwg_media_t* m = pwgMediaForPPD(media.c_str())) return m;
  // PPD names are matched by case, so "a4" is tried again as "A4"; only the first letter changes.
  std::string capitalised = media;
  if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] -= 'a' - 'A';
  if (const pwg_media_t* m = pwgMediaForPPD(capitalised.c_str())) return m;
  for (const char* prefix : {"na-", "iso-"})
    if (const pwg_media_t* m = pwgMediaForLegacy((prefix + media).c_str())) return m;
  return nullptr;
}

}  // namespace

CupsDestName SplitDestName(const std::string& printer) {
  const std::size_t slash = printer.find('/');
  if (slash == std::string::npos) return {printer, {}};
  // Only the first slash cuts: "office/draft/2" gives queue "office" and instance "draft/2".
  return {printer.substr(0, slash), printer.substr(slash + 1)};
}

cups_dest_t* GetNamedDest(const std::string& printer) {
  const CupsDestName name = SplitDestName(printer);
  return cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.queue.c_str(),
                          name.instance.empty() ? nullptr : name.instance.c_str());
}

std::optional<MediaSize> QueueDefaultMedia(const std::string& printer) {
  if (printer.empty()) return std::nullopt;
  cups_dest_t* dest = GetNamedDest(printer);
  if (dest == nullptr) return std::nullopt;
  std::optional<MediaSize> found;
  if (const char* media = cupsGetOption("media", dest->num_options, dest->options)) {
    const pwg_media_t* pwg = MediaNamed(media);
    // Sizes are in hundredths of a millimetre: Letter is 21590 by 27940, and 21590 / 100 / 25.4 *
    // 72 gives 612 points.
    if (pwg != nullptr && pwg->width > 0 && pwg->length > 0) found = MediaSize{pwg->pwg, pwg->width, pwg->length};
  }
  // The option text belongs to the destination, so it is freed only after the lookup.
  cupsFreeDests(1, dest);
  return found;
}

bool QueueIsRaw(const std::string& printer) {
  if (printer.empty()) return false;
  cups_dest_t* dest = GetNamedDest(printer);
  if (dest == nullptr) return false;
  // The scheduler names a queue made without a driver so; any driver, PPD
  // or driverless IPP gives the printer's own make and model instead.
  const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
  const bool raw = model != nullptr && std::string(model) == "Local Raw Printer";
  cupsFreeDests(1, dest);
  return raw;
}

int NewestJobNamed(const std::string& printer, const std::string& title) {
  cups_job_t* jobs = nullptr;
  // Asks for the user's own jobs in any state, finished ones too. A failed call gives -1, so the
  // loop is skipped and 0 returned.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, SplitDestName(printer).queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
  int newest = 0;
  for (int i = 0; i < count; ++i)
    if (jobs[i].title != nullptr && title == jobs[i].title && jobs[i].id > newest) newest = jobs[i].id;
  cupsFreeJobs(count, jobs);
  return newest;
}

bool PrintServiceRunning() {
  // Waits at most 3000 ms for a connection, so a dead server cannot block the caller for long.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000, nullptr);
  if (http == nullptr) return false;
  httpClose(http);
  return true;
}

std::string NoPrinterMessage() { return PrintServiceRunning() ? kNoPrinterText : kNoPrintServiceText; }

}  // namespace pm
