// Print job control: a print file printed by the print mode, through the
// driver renderer on a Canvas or through the PCL writer and a RawSpooler.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "print/canvas.h"
#include "print/print_route.h"
#include "print/raw_spooler.h"

namespace pm {

// The print and PCL files of one job in the working folder. They exist only
// while the job runs: Remove() deletes them at its end (FileError when that
// fails) and the destructor on every other way out, quietly.
class JobFiles {
 public:
  explicit JobFiles(const std::filesystem::path& folder);
  ~JobFiles();
  JobFiles(const JobFiles&) = delete;
  JobFiles& operator=(const JobFiles&) = delete;

  const std::filesystem::path& prn() const { return prn_; }
  const std::filesystem::path& pcl() const { return pcl_; }
  void Remove();

 private:
  std::filesystem::path prn_, pcl_;
  bool removed_ = false;
};

// What a job is printed with.
struct PrintJob {
  int mode = 2;        // 0..7
  bool legal = false;  // the Legal and Duplex flags, for the PCL writer
  bool duplex = false;
  std::string printer;    // the raw spooler's printer
  std::string name;       // the job's name on the print system (UTF-8)
  int stroke_weight = 2;  // the PCL font's, from the darkness choice
  // How a PCL-mode job reaches the printer (the driver modes ignore it).
  PrintRoute route = PrintRoute::kRawPcl;
};

struct JobResult {
  // The driver renderer's long-paper test of the last page: the new Legal
  // flag. Nothing in the PCL modes, or when no page was laid out.
  std::optional<bool> long_paper;
  int job_id = 0;  // the print system's job number; 0 when none or not known
  JobFate fate = JobFate::kPrinted;
};

// The job names: "Pacemark - N reports", "Pacemark - <file name>" and
// "Pacemark - schedule".
std::string ReportsJobName(int reports);
std::string FileJobName(const std::string& file_name_utf8);
std::string ScheduleJobName();

// Prints `files.prn()`: the driver modes render it on `canvas`, the PCL modes
// write `files.pcl()` and send it by the job's route: to `spooler`, or drawn
// on `canvas` as the PCL printer would print it. Throws what they throw.
JobResult DispatchJob(const PrintJob& job, const JobFiles& files, Canvas& canvas, RawSpooler& spooler);

// Stand-ins for a system without a printer or a spooler: a job on them fails
// with `message`, as one on a printer that cannot print.
class UnavailableCanvas : public Canvas {
 public:
  explicit UnavailableCanvas(std::string message) : message_(std::move(message)) {}
  void SetOrientation(Orientation) override {}
  int PrintableWidth() override { return 0; }
  int PrintableHeight() override { return 0; }
  int Resolution() override { return 600; }
  void BeginDoc() override { throw PrinterError(message_); }
  void SetFont(const std::string&, int, bool) override {}
  void TextOut(int, int, std::string_view) override { throw PrinterError(message_); }
  void NewPage() override { throw PrinterError(message_); }
  void EndDoc() override { throw PrinterError(message_); }

 private:
  std::string message_;
};

class UnavailableSpooler : public RawSpooler {
 public:
  explicit UnavailableSpooler(std::string message) : message_(std::move(message)) {}
  int SpoolRawFile(const std::string&, const std::filesystem::path&, const std::string&) override {
    throw SpoolError(message_);
  }

 private:
  std::string message_;
};

// Keeps the raw document in a file instead of printing it (the CLI's
// --output); the file is replaced whole.
class FileSpooler : public RawSpooler {
 public:
  explicit FileSpooler(std::filesystem::path target) : target_(std::move(target)) {}
  int SpoolRawFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name) override;

 private:
  std::filesystem::path target_;
};

}  // namespace pm
