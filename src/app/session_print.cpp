// The session's printing: the print mode and flags, the printer kept from
// the last run, and the jobs (checked reports, current view, schedule).
#include "app/session.h"

#include "print/job_control.h"
#include "print/pcl_writer.h"
#include "print/print_mode.h"
#include "schedule/schedule_layout.h"
#include "store/files.h"
#include "store/kept_printer.h"

namespace pm {
namespace fs = std::filesystem;

std::string RawQueueText(const std::string& printer) {
  return "Printer \"" + printer +
         "\" takes raw PCL only: choose a printer with a driver for the WIN modes and the schedule.";
}

// ------------------------------------------------------------------ print modes

void Session::ApplyPrintWord() {
  print_mode_ = settings_.print_word & 7;
  legal_flag_ = (settings_.print_word & 8) != 0;
  duplex_flag_ = (settings_.print_word & 16) != 0;
  print_enabled_ = true;
}

void Session::ChangePrintMode(int position) {
  print_mode_ = 7 - (position & 7);
  print_enabled_ = true;
  settings_.print_word =
      static_cast<std::uint16_t>(print_mode_ | (pcl_options_.legal ? 8 : 0) | (pcl_options_.duplex ? 16 : 0));
  legal_flag_ = pcl_options_.legal;
  duplex_flag_ = pcl_options_.duplex;
}

// ------------------------------------------------------------------ printing

Session::PrintingNeed Session::JobPrintingNeed() const {
  if (!IsPclMode(print_mode_)) return PrintingNeed::kDriver;
  return pcl_output_.empty() ? PrintingNeed::kSpooler : PrintingNeed::kNone;
}

void Session::SetPrinting(Printers* printers, RawSpooler* spooler) {
  env_.services.printers = printers;
  env_.services.spooler = spooler;
  RestorePrinter();
}

void Session::RestorePrinter() {
  printer_note_.clear();
  Printers* printers = env_.services.printers;
  if (printers == nullptr) return;
  kept_printer_ = ReadKeptPrinter(Path(kPrinterFile));
  if (kept_printer_.empty()) return;
  const std::vector<std::string> names = printers->Names();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == kept_printer_) {
      printers->SetCurrent(static_cast<int>(i));
      return;
    }
  const std::string fallback = printers->CurrentName();
  printer_note_ = "Printer \"" + kept_printer_ + "\" is gone: " +
                  (fallback.empty() ? std::string("there is no printer to print on.")
                                    : "printing goes to the default printer, " + fallback + ".");
}

void Session::KeepPrinterChoice() {
  if (env_.services.printers == nullptr) return;
  const std::string name = env_.services.printers->CurrentName();
  if (name.empty() || name == kept_printer_) return;
  WriteKeptPrinter(Path(kPrinterFile), name);
  kept_printer_ = name;
  printer_note_.clear();
}

void Session::RefuseRawQueue() const {
  Printers* printers = env_.services.printers;
  if (printers == nullptr || driver_to_file_) return;
  const std::string name = printers->CurrentName();
  if (name.empty()) return;
  // Whether a queue has a driver is all pages need to know: the printer
  // itself is not asked.
  const PrinterKind kind =
      printers->KindOf(name) == QueueKind::kRaw ? PrinterKind::kRawQueue : PrinterKind::kDriverQueue;
  if (ChoosePrintRoute(kind, JobContent::kPages) == PrintRoute::kRefused) throw PrinterError(RawQueueText(name));
}

PrintRoute Session::PclJobRoute() const {
  Printers* printers = env_.services.printers;
  // A stream into a file, or with no printer to ask, is the raw stream.
  if (!pcl_output_.empty() || printers == nullptr) return PrintRoute::kRawPcl;
  const std::string name = printers->CurrentName();
  if (name.empty()) return PrintRoute::kRawPcl;
  return ChoosePrintRoute(printers->KindOfPrinter(name), JobContent::kPcl);
}

template <typename Write>
PrintedJob Session::RunJob(const std::string& name, Write&& write) {
  // A driver job on a raw queue would print its page description as text:
  // it is not even begun. The panel then no longer tells of the job before.
  if (!IsPclMode(print_mode_)) {
    try {
      RefuseRawQueue();
    } catch (...) {
      ClearPrintStatus();
      throw;
    }
  }
  print_enabled_ = false;
  PrintedJob printed;
  try {
    JobFiles files(folder_);
    write(files.prn());
    PrintJob job{print_mode_, legal_flag_, duplex_flag_, {}, name, StrokeWeightOf(pcl_options_.darkness)};
    job.route = IsPclMode(print_mode_) ? PclJobRoute() : PrintRoute::kDriverPages;
    UnavailableCanvas no_printer(kNoPrinterText);
    UnavailableSpooler no_spooler(kNoPrinterText);
    FileSpooler to_file(pcl_output_);
    // The driver canvas only for a driver job: a PCL job must not need the
    // driver printer (the CLI loads only what the job needs).
    const PrintingNeed need = JobPrintingNeed();
    // A PCL job drawn for a printer without PCL is a driver job as well.
    const bool drawn = job.route == PrintRoute::kDrawnPcl;
    Canvas& canvas = env_.services.printers && (need == PrintingNeed::kDriver || drawn)
                         ? env_.services.printers->DriverCanvas()
                         : no_printer;
    RawSpooler& spooler = !pcl_output_.empty() ? to_file : env_.services.spooler ? *env_.services.spooler : no_spooler;
    // A PCL job into a file goes to no printer: none is looked up for it.
    if (need == PrintingNeed::kSpooler && env_.services.printers) job.printer = env_.services.printers->CurrentName();
    JobResult result = DispatchJob(job, files, canvas, spooler);
    if (result.long_paper) legal_flag_ = *result.long_paper;
    files.Remove();
    if (env_.services.printers && need != PrintingNeed::kNone) {
      printed.printer = env_.services.printers->CurrentName();
      printed.job_id = result.job_id;
      printed.fate = result.fate;
    }
    printed.route = job.route;
    printed.sent = true;
  } catch (...) {
    // A failed job leaves PRINT usable (and no temporary file behind), and
    // neither its "----" nor the last job's "-OK-" on the panel.
    print_enabled_ = true;
    ClearPrintStatus();
    throw;
  }
  print_enabled_ = true;
  return printed;
}

PrintedJob Session::PrintCheckedReports(const JobStamp& stamp) {
  SettleReportFiles();
  if (!AnyChecked()) return {};
  // Named by the reports it holds: a checked report whose file is gone is skipped.
  PrintedJob printed = RunJob(ReportsJobName(CheckedReportCount()), [&](const fs::path& prn) {
    WriteStampedPrintFile(prn, folder_, items_, stamp);
    print_status_ = "----";
    if (status_listener_) status_listener_();
    legal_flag_ = pcl_options_.legal;
    duplex_flag_ = pcl_options_.duplex;
  });
  print_status_ = "-OK-";
  return printed;
}

int Session::CheckedReportCount() const { return static_cast<int>(CheckedReportFiles(folder_, items_).size()); }

bool Session::AnyChecked() const {
  for (const auto& item : items_)
    if (item.checked) return true;
  return false;
}

std::unique_ptr<JobPreview> Session::PreviewCheckedReports(const JobStamp& stamp) const {
  if (!AnyChecked()) return nullptr;
  auto files = std::make_unique<JobFiles>(folder_);
  WriteStampedPrintFile(files->prn(), folder_, items_, stamp);
  PrintJob job{print_mode_, pcl_options_.legal, pcl_options_.duplex, {}, {}, StrokeWeightOf(pcl_options_.darkness)};
  return std::make_unique<JobPreview>(job, std::move(files));
}

bool Session::HasViewToPrint() const { return !view_file_.empty() && FileExists(view_file_); }

PrintedJob Session::PrintCurrentView() {
  SettleReportFiles();
  // An empty job would still go out, a blank sheet named after no file.
  if (!HasViewToPrint()) return {};
  return RunJob(FileJobName(view_file_.filename().string()),
                [&](const fs::path& prn) { WriteViewPrintFile(prn, view_file_); });
}

PrintedJob Session::PrintSchedule(bool two_up) {
  SettleReportFiles();
  std::vector<std::string> lines = FilterSchedule(store_.schedule, items_);
  if (!lines.empty()) RefuseRawQueue();
  PrintedJob printed;
  {
    ReplaceFile out(Path("DuzaDump.LST"));
    for (const auto& line : lines) out.WriteLine(line);
    out.Commit();
  }
  if (!lines.empty()) {
    if (!env_.services.printers) throw PrinterError(kNoPrinterText);
    ScheduleLayout layout =
        ChooseScheduleLayout(schedule_options_.optimum, schedule_options_.maximum, static_cast<int>(lines.size()));
    Canvas& canvas = env_.services.printers->DriverCanvas();
    canvas.SetJobName(ScheduleJobName());
    pm::PrintSchedule(lines, layout, race_date_, two_up, canvas);
    printed = {env_.services.printers->CurrentName(), canvas.LastJobId(), true, PrintRoute::kDriverPages,
               canvas.LastJobFate()};
  }
  // The view shows the current view file again, as it was before.
  if (!view_file_.empty() && FileExists(view_file_)) SetView(ReadLines(view_file_));
  return printed;
}

}  // namespace pm
