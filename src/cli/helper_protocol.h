// The contract between pacemark-cli and its printing helper, a program of
// its own that holds the printing libraries: the CLI lays the job out and
// the helper only lists printers, spools files and draws what it is told.
//
// The CLI starts the helper as `HELPER --protocol N`. A helper that speaks N
// answers with the greeting line "pacemark-print<TAB>N<TAB>KIND" (KIND raw
// or driver); any other N it refuses with "pacemark-print<TAB>ITS<TAB>refused"
// and exit status 3. Then each request is one line, fields split by TAB
// and escaped (\\ \t \n \r); the requests the table marks "answered" get one
// line back, "ok" and fields, or "error", a kind (printer, spool, file) and
// the message. The others are streamed: their failure is the answer to the
// next answered request, which is then not carried out. End of input ends
// the helper.
//
//   printers                         answered: ok, current index, names...
//   kind PRINTER                     answered: ok, raw | driver
//   printer-kind PRINTER             answered: ok, a printer kind's name (print/print_route.h)
//   select INDEX                     answered: ok
//   no-printer-message               answered: ok, text
//   spool PRINTER FILE JOBNAME       answered: ok, job id
//   spool-pcl PRINTER FILE JOBNAME ROUTE
//                                    answered: ok, job id, printed | queued (ROUTE a route's name)
//   driver-output FILE               answered: ok (the driver canvas prints into FILE)
//   canvas driver | canvas pdf FILE PAPER(letter|legal|a4)
//                                    answered: ok; later canvas requests go there
//   orientation portrait|landscape   answered: ok
//   size                             answered: ok, width, height, resolution
//   begin | end | abort              answered: ok
//   job-name NAME                    answered: ok
//   job-id                           answered: ok, id of the document last ended, printed | queued
//   font NAME POINTS BOLD(0|1)       streamed
//   text X Y BYTES                   streamed (BYTES are CP437)
//   page                             streamed
//   pcl-sheet LANDSCAPE LEGAL PITCH POINTS WEIGHT
//                                    streamed (0|1, 0|1, numbers): a sheet of PCL text
//   pcl-text X Y BYTES               streamed: a text on the last sheet
//   pcl-pdf FILE TITLE               answered: ok, the sheets so far drawn into FILE
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pm::cli {

// Raised for every change to the requests above or their answers.
inline constexpr int kHelperProtocol = 2;
inline constexpr const char* kHelperGreeting = "pacemark-print";
// The exit status of a helper that refuses the protocol it was asked for;
// it greets with its own protocol and "refused" first.
inline constexpr int kRefusedProtocolStatus = 3;
// The helper starts with standard error on /dev/null and the user's on the
// descriptor this variable names; it takes that back once it has accepted
// the protocol, so a foreign program's chatter never reaches the user.
inline constexpr const char* kHelperStderrVariable = "PACEMARK_HELPER_STDERR";
inline constexpr int kHelperStderrFd = 3;

// One line of fields, escaped, with its line end.
std::string EncodeFields(const std::vector<std::string_view>& fields);
// The fields of one line without its line end.
std::vector<std::string> DecodeFields(std::string_view line);

}  // namespace pm::cli
