#include "platform/windows/winspool_spooler.h"

// windows.h (through win_api.h) comes before the spooler header.
#include "platform/windows/win_api.h"

#include <winspool.h>

#include <vector>

#include "platform/windows/win_text.h"
#include "print/canvas.h"
#include "store/file_error.h"
#include "store/files.h"

namespace pm {

namespace {

constexpr std::size_t kTransferSize = 16384;

class Printer {
 public:
  explicit Printer(const std::string& name) {
    std::wstring wide = WideFromUtf8(name);
    if (!OpenPrinterW(wide.data(), &handle_, nullptr)) handle_ = nullptr;
  }
  ~Printer() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

std::string WindowsErrorText(unsigned long code) {
  // In the user's language, as UTF-8 like every other message.
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n > 0 && text != nullptr ? Utf8FromWide(std::wstring_view(text, n)) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "error " + std::to_string(code) : out;
}

namespace {

constexpr DWORD kWatchMs = 4000;
constexpr DWORD kWatchStepMs = 150;

// Watches job `job` for a few seconds once the spooler has it: a job the
// printer or its port refuses is deleted (it must not hold the queue) and is
// a SpoolError; one still waiting when the watch ends is kQueued.
SpooledJob Watch(const std::string& printer, HANDLE handle, DWORD job) {
  DWORD status = 0;
  std::string said;
  for (DWORD waited = 0;; waited += kWatchStepMs) {
    DWORD needed = 0;
    GetJobW(handle, job, 1, nullptr, 0, &needed);
    // A job the spooler no longer holds went to the printer.
    if (needed == 0) return {static_cast<int>(job), JobFate::kPrinted};
    std::vector<BYTE> buffer(needed);
    if (!GetJobW(handle, job, 1, buffer.data(), needed, &needed)) return {static_cast<int>(job), JobFate::kPrinted};
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    status = info->Status;
    said = info->pStatus != nullptr ? Utf8FromWide(info->pStatus) : std::string();
    if (status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) return {static_cast<int>(job), JobFate::kPrinted};
    if (status & (JOB_STATUS_ERROR | JOB_STATUS_BLOCKED_DEVQ)) {
      SetJobW(handle, job, 0, nullptr, JOB_CONTROL_DELETE);
      throw SpoolError("Printer \"" + printer +
                       "\" did not print the job: " + (said.empty() ? std::string("the printer refused it") : said));
    }
    if (waited >= kWatchMs) break;
    Sleep(kWatchStepMs);
  }
  // Printing when the watch ends; anything else waits for the printer.
  const bool waits =
      (status & (JOB_STATUS_OFFLINE | JOB_STATUS_PAUSED | JOB_STATUS_USER_INTERVENTION | JOB_STATUS_PAPEROUT)) != 0 ||
      (status & JOB_STATUS_PRINTING) == 0;
  return {static_cast<int>(job), waits ? JobFate::kQueued : JobFate::kPrinted};
}

}  // namespace

int WinspoolSpooler::SpoolRawFile(const std::string& printer, const std::filesystem::path& file,
                                  const std::string& job_name) {
  return Spool(printer, file, job_name, "RAW").id;
}

SpooledJob WinspoolSpooler::SpoolPclFile(const std::string& printer, const std::filesystem::path& file,
                                         const std::string& job_name, PrintRoute route) {
  if (route == PrintRoute::kRawPcl) return Spool(printer, file, job_name, "RAW");
  // A v4 driver's port gets nothing of a RAW document: the data type that
  // passes the bytes by the driver is XPS_PASS.
  if (route == PrintRoute::kXpsPassPcl) return Spool(printer, file, job_name, "XPS_PASS");
  return RawSpooler::SpoolPclFile(printer, file, job_name, route);
}

SpooledJob WinspoolSpooler::Spool(const std::string& printer, const std::filesystem::path& file,
                                  const std::string& job_name, const char* datatype_name) {
  if (printer.empty()) throw SpoolError(kNoPrinterText);
  // Read before the job exists, so a missing file leaves nothing queued.
  InFile in(file);
  std::vector<char> buffer(kTransferSize);
  std::size_t n = in.Read(buffer.data(), buffer.size());

  auto failure = [&]() { return SpoolError("Printer \"" + printer + "\": " + WindowsErrorText(GetLastError())); };

  Printer p(printer);
  if (p.get() == nullptr) throw failure();
  if (n == 0) return {};  // an empty file prints nothing; the printer is there

  DOC_INFO_1W doc{};
  std::wstring name = WideFromUtf8(job_name.empty() ? std::string("Pacemark") : job_name);
  std::wstring datatype = WideFromUtf8(datatype_name);
  doc.pDocName = name.data();
  doc.pOutputFile = nullptr;
  doc.pDatatype = datatype.data();
  const DWORD job = StartDocPrinterW(p.get(), 1, reinterpret_cast<BYTE*>(&doc));
  if (job == 0) throw failure();
  // Deletes a begun job after a failure, so half a report never prints.
  auto cancel = [&](bool page) {
    SetJobW(p.get(), job, 0, nullptr, JOB_CONTROL_DELETE);
    if (page) EndPagePrinter(p.get());
    EndDocPrinter(p.get());
  };
  if (!StartPagePrinter(p.get())) {
    SpoolError error = failure();
    cancel(false);
    throw error;
  }
  try {
    for (; n > 0; n = in.Read(buffer.data(), buffer.size())) {
      // The spooler may take fewer bytes than offered; pass on the rest.
      for (std::size_t done = 0; done < n;) {
        DWORD written = 0;
        if (!WritePrinter(p.get(), buffer.data() + done, static_cast<DWORD>(n - done), &written) || written == 0) {
          SpoolError error = failure();
          cancel(true);
          throw error;
        }
        done += written;
      }
    }
  } catch (const FileError&) {
    cancel(true);
    throw;
  }
  if (!EndPagePrinter(p.get())) {
    SpoolError error = failure();
    cancel(false);
    throw error;
  }
  if (!EndDocPrinter(p.get())) throw failure();
  return Watch(printer, p.get(), job);
}

}  // namespace pm
