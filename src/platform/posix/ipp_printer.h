// Driverless IPP printers behind CUPS queues: what the printer itself says
// it takes, a PCL stream sent to it as PCL, and the watch over a job once
// it is handed over.
#pragma once
#include <filesystem>
#include <string>

#include "print/print_route.h"
#include "print/raw_spooler.h"

namespace pm {

// Sends the PCL stream `file` as one IPP Print-Job named `job_name`, with
// document-format application/vnd.hp-PCL, to the printer behind the
// driverless queue `printer`, then watches it. SpoolError naming the printer
// when it cannot be reached or refuses the job (a job it took and then
// aborted is cancelled there); FileError when the file cannot be read.
SpooledJob SendPclToPrinter(const std::string& printer, const std::filesystem::path& file, const std::string& job_name);

// Watches job `job` of CUPS queue `queue` for a few seconds: kPrinted once
// it completed or the printer took its pages, kQueued when it still waits.
// A job that was aborted, stopped, or completed without its document (a
// printer that refused it) is cancelled where it still stands and is a
// SpoolError naming `printer` and the reason CUPS gives.
SpooledJob WatchQueueJob(const std::string& printer, const std::string& queue, int job);

}  // namespace pm
