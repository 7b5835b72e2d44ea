// The printer names the printer list gives: "queue", or "queue/instance" for
// an instance (a queue with options of its own kept by the user). The print
// service knows queues by the queue's name alone: every lookup goes through
// here, so none asks for the whole name.
#pragma once
#include <cups/cups.h>

#include <string>

namespace pm {

struct CupsDestName {
  std::string queue;
  std::string instance;  // empty for the queue itself
};

// Cut at the first "/" (queue names hold none).
CupsDestName SplitDestName(const std::string& printer);

// The print service's destination of `printer`, with the instance's own
// options where it has any; nullptr when the queue is unknown. Free it with
// cupsFreeDests(1, dest).
cups_dest_t* GetNamedDest(const std::string& printer);

}  // namespace pm
