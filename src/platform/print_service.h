// What the print service tells of a queue: its default paper, the job just
// printed on it, and whether the service runs at all.
#pragma once
#include <optional>
#include <string>

#include "print/print_route.h"

namespace pm {

// A paper size in hundredths of a millimetre, with its PWG name.
struct MediaSize {
  std::string name;
  int width = 0;
  int length = 0;
};

// The default media of `printer` ("queue" or "queue/instance"): the media
// option of the destination (its media-default, or the instance's own
// choice). Nothing when the queue is unknown or names no size we know.
std::optional<MediaSize> QueueDefaultMedia(const std::string& printer);

// The number of the newest job of this user on `printer` named `title`
// (0 when there is none): how a job the toolkit submitted is found, as the
// toolkit does not say which number it got.
int NewestJobNamed(const std::string& printer, const std::string& title);

// True when `printer` is a queue without a driver: the print service then
// hands every job to the printer unchanged, so only raw PCL prints on it.
// False for a driver queue and for a queue it does not know.
bool QueueIsRaw(const std::string& printer);

// What `printer` takes, for a PCL job's route. On CUPS: the queue's
// make-and-model and device, and for a driverless queue the printer's own
// document-format-supported (asked with a short time-out). On Windows: the
// driver's attributes and data types. A printer the system does not know is
// a driver printer, as QueueIsRaw has it.
PrinterKind QueuePrinterKind(const std::string& printer);

// True when the print service answers.
bool PrintServiceRunning();

// The one sentence for "nothing to print on": no printer, or no print
// service at all.
std::string NoPrinterMessage();

}  // namespace pm
