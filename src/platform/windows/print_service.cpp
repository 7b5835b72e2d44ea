// The print service on Windows: the spooler always runs with the system,
// the driver's own default paper is the one Qt reports, and the job number
// of a driver job is not told.
#include "platform/print_service.h"

#include "print/canvas.h"

namespace pm {

std::optional<MediaSize> QueueDefaultMedia(const std::string&) { return std::nullopt; }
int NewestJobNamed(const std::string&, const std::string&) { return 0; }
bool PrintServiceRunning() { return true; }
std::string NoPrinterMessage() { return kNoPrinterText; }

}  // namespace pm
