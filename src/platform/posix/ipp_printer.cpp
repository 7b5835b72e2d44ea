#include "platform/posix/ipp_printer.h"

#include <cups/cups.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/print_service.h"
#include "store/files.h"

namespace pm {

namespace {

// How long a printer has to answer before it counts as not answering, and
// how long a job handed over is watched.
constexpr int kAnswerTimeoutMs = 3000;
constexpr auto kWatchTime = std::chrono::milliseconds(4000);
constexpr auto kWatchStep = std::chrono::milliseconds(150);
constexpr std::size_t kTransferSize = 16384;
constexpr auto kBusyWait = std::chrono::seconds(60);
constexpr auto kBusyStep = std::chrono::milliseconds(500);

constexpr const char* kPclFormat = "application/vnd.hp-PCL";

std::string QueueOf(const std::string& printer) { return printer.substr(0, printer.find('/')); }

SpoolError Failure(const std::string& printer, const std::string& why) {
  return SpoolError("Printer \"" + printer + "\" did not print the job: " + why);
}

std::string LastReason() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "it gave no reason";
}

// The queue's own options: make-and-model and device.
struct QueueFacts {
  std::string model, device;
};
std::optional<QueueFacts> FactsOf(const std::string& printer) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, QueueOf(printer).c_str(), nullptr);
  if (dest == nullptr) return std::nullopt;
  QueueFacts facts;
  if (const char* v = cupsGetOption("printer-make-and-model", dest->num_options, dest->options)) facts.model = v;
  if (const char* v = cupsGetOption("device-uri", dest->num_options, dest->options)) facts.device = v;
  cupsFreeDests(1, dest);
  return facts;
}

int GiveUp(http_t*, void*) { return 0; }

// A connection to the printer at `uri`, with its resource path; nothing
// when it does not answer in time.
struct PrinterLink {
  http_t* http = nullptr;
  std::string resource;
  PrinterLink() = default;
  PrinterLink(const PrinterLink&) = delete;
  PrinterLink& operator=(const PrinterLink&) = delete;
  ~PrinterLink() {
    if (http) httpClose(http);
  }
  bool Open(const std::string& uri) {
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                        &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
      return false;
    const http_encryption_t encryption =
        strcasecmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    http = httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, kAnswerTimeoutMs, nullptr);
    if (http == nullptr) return false;
    httpSetTimeout(http, kAnswerTimeoutMs / 1000.0, GiveUp, nullptr);
    this->resource = resource;
    return true;
  }
};

ipp_t* NewRequest(ipp_op_t op, const std::string& uri) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

std::optional<std::vector<std::string>> PrinterFormats(const std::string& uri) {
  PrinterLink link;
  if (!link.Open(uri)) return std::nullopt;
  ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "document-format-supported");
  ipp_t* response = cupsDoRequest(link.http, request, link.resource.c_str());
  if (response == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> formats;
  if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
    formats.emplace();
    if (ipp_attribute_t* a = ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE))
      for (int i = 0; i < ippGetCount(a); ++i) formats->push_back(ippGetString(a, i, nullptr));
  }
  ippDelete(response);
  return formats;
}

// What a job's attributes say of it.
struct JobState {
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::vector<std::string> reasons;
  std::string message;
  int impressions = 0;
  bool Has(const char* reason) const {
    for (const std::string& r : reasons)
      if (r == reason) return true;
    return false;
  }
};

std::optional<JobState> AskJob(http_t* http, const std::string& uri, const std::string& resource, int job) {
  ipp_t* request = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, uri);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message",
                                       "job-state-message", "job-impressions-completed"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
  ipp_t* response = cupsDoRequest(http, request, resource.c_str());
  if (response == nullptr) return std::nullopt;
  std::optional<JobState> found;
  if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
    JobState s;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
      s.state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(a); ++i) s.reasons.push_back(ippGetString(a, i, nullptr));
    for (const char* name : {"job-printer-state-message", "job-state-message"})
      if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_TEXT))
        if (const char* text = ippGetString(a, 0, nullptr); text && *text && s.message.empty()) s.message = text;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-impressions-completed", IPP_TAG_INTEGER))
      s.impressions = ippGetInteger(a, 0);
    found = s;
  }
  ippDelete(response);
  return found;
}

void CancelJob(http_t* http, const std::string& uri, const std::string& resource, int job) {
  ipp_t* request = NewRequest(IPP_OP_CANCEL_JOB, uri);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  ippDelete(cupsDoRequest(http, request, resource.c_str()));
}

// False when the printer behind a CUPS queue does not answer at its
// device's address (CUPS then keeps the job and says only that the printer
// "may not exist"); true where the device is not one to reach by network.
bool QueueReachesPrinter(const std::string& queue) {
  const std::optional<QueueFacts> facts = FactsOf(queue);
  if (!facts) return true;
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, facts->device.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return true;
  const std::string kind = scheme;
  if (kind != "ipp" && kind != "ipps" && kind != "socket" && kind != "lpd" && kind != "http" && kind != "https")
    return true;
  if (kind == "socket" && port <= 0) port = 9100;
  if (kind == "lpd" && port <= 0) port = 515;
  http_t* http = httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, kAnswerTimeoutMs / 2, nullptr);
  if (http == nullptr) return false;
  httpClose(http);
  return true;
}

// The watch over one job, on the printer itself (`queue` empty) or in a
// CUPS queue (`uri` is then the queue's).
SpooledJob Watch(const std::string& printer, http_t* http, const std::string& uri, const std::string& resource, int job,
                 const std::string& queue) {
  const auto deadline = std::chrono::steady_clock::now() + kWatchTime;
  std::optional<JobState> last;
  for (;;) {
    last = AskJob(http, uri, resource, job);
    if (last) {
      const JobState& s = *last;
      const std::string why = s.message.empty() ? std::string("the printer refused it") : s.message;
      switch (s.state) {
        case IPP_JSTATE_COMPLETED:
          // A job CUPS ends after the printer refused its document is
          // "completed" too, without saying it completed well.
          if (!s.Has("job-completed-successfully") && !s.Has("job-completed-with-warnings") && !s.message.empty() &&
              s.impressions == 0)
            throw Failure(printer, why);
          return {job, JobFate::kPrinted};
        case IPP_JSTATE_ABORTED: throw Failure(printer, why);
        case IPP_JSTATE_CANCELED:
          throw Failure(printer, s.message.empty() ? std::string("the job was cancelled") : s.message);
        case IPP_JSTATE_STOPPED:
          // A stopped job would hold the queue: it goes.
          CancelJob(http, uri, resource, job);
          throw Failure(printer, why);
        default:
          // The printer's own count; a queue counts the pages its filters
          // made, printed or not.
          if (queue.empty() && s.impressions > 0) return {job, JobFate::kPrinted};
          break;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kWatchStep);
  }
  // Still under way when the watch ends. A job the printer itself holds is
  // printing once it is processed; a queue's job is printing unless the
  // queue is still trying to reach the printer, and waits while pending.
  if (!last || last->state != IPP_JSTATE_PROCESSING) return {job, JobFate::kQueued};
  if (queue.empty()) return {job, JobFate::kPrinted};
  return {job, QueueReachesPrinter(queue) ? JobFate::kPrinted : JobFate::kQueued};
}

// One Print-Job of the file's bytes, streamed; nothing when the printer is
// busy with another job.
std::optional<SpooledJob> PrintJobOnce(const std::string& printer, const std::string& uri,
                                       const std::filesystem::path& file, const std::string& job_name);

}  // namespace

PrinterKind QueuePrinterKind(const std::string& printer) {
  const std::optional<QueueFacts> facts = FactsOf(printer);
  if (!facts) return PrinterKind::kDriverQueue;
  CupsQueueFacts kind{facts->model, facts->device, std::nullopt};
  if (IsDriverlessQueue(facts->model, facts->device)) {
    const std::string uri = DriverlessPrinterUri(facts->device);
    if (!uri.empty()) kind.formats = PrinterFormats(uri);
  }
  return CupsPrinterKind(kind);
}

SpooledJob SendPclToPrinter(const std::string& printer, const std::filesystem::path& file,
                            const std::string& job_name) {
  const std::optional<QueueFacts> facts = FactsOf(printer);
  if (!facts) throw SpoolError("Printer \"" + printer + "\" is not available.");
  const std::string uri = DriverlessPrinterUri(facts->device);
  if (uri.empty()) throw Failure(printer, "its device " + facts->device + " takes no IPP job.");
  // Opened before the printer is asked, so a missing file sends nothing; an
  // empty one prints nothing, as a raw job without data.
  {
    InFile in(file);
    char first = 0;
    if (in.Read(&first, 1) == 0) return {};
  }
  // A printer busy with another job takes none meanwhile: it is asked again
  // for a while, as the print service does.
  const auto give_up = std::chrono::steady_clock::now() + kBusyWait;
  for (;;) {
    std::optional<SpooledJob> sent = PrintJobOnce(printer, uri, file, job_name);
    if (sent) return *sent;
    if (std::chrono::steady_clock::now() >= give_up)
      throw Failure(printer, "it is busy with another job; print again once that is done.");
    std::this_thread::sleep_for(kBusyStep);
  }
}

namespace {

std::optional<SpooledJob> PrintJobOnce(const std::string& printer, const std::string& uri,
                                       const std::filesystem::path& file, const std::string& job_name) {
  InFile in(file);
  std::vector<char> buffer(kTransferSize);
  PrinterLink link;
  if (!link.Open(uri)) throw Failure(printer, "the printer does not answer at " + uri + ".");
  ipp_t* request = NewRequest(IPP_OP_PRINT_JOB, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job_name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, "Pacemark");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, kPclFormat);
  // Chunked: the printer reads the document to its end, whatever its size.
  http_status_t status = cupsSendRequest(link.http, request, link.resource.c_str(), CUPS_LENGTH_VARIABLE);
  ippDelete(request);
  // A file that fails to read leaves the request unfinished: the link
  // closes, and the printer keeps no half a document.
  for (std::size_t n; status == HTTP_STATUS_CONTINUE && (n = in.Read(buffer.data(), buffer.size())) > 0;)
    status = cupsWriteRequestData(link.http, buffer.data(), n);
  ipp_t* response = cupsGetResponse(link.http, link.resource.c_str());
  if (response != nullptr && ippGetStatusCode(response) == IPP_STATUS_ERROR_BUSY) {
    ippDelete(response);
    return std::nullopt;
  }
  if (response == nullptr || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    const std::string why = LastReason();
    ippDelete(response);
    throw Failure(printer, why);
  }
  int job = 0;
  if (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) job = ippGetInteger(a, 0);
  ippDelete(response);
  if (job == 0) return SpooledJob{0, JobFate::kPrinted};
  return Watch(printer, link.http, uri, link.resource, job, std::string());
}

}  // namespace

SpooledJob WatchQueueJob(const std::string& printer, const std::string& queue, int job) {
  const std::string uri = "ipp://localhost/printers/" + queue;
  return Watch(printer, CUPS_HTTP_DEFAULT, uri, "/", job, queue);
}

}  // namespace pm
