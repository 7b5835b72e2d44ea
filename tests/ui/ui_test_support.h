// Shared by the window tests: answering modal dialogs from the event loop,
// and a working folder with a session on it.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/day_prefetch.h"
#include "app/session.h"
#include "print/recording_canvas.h"
#include "support/temp_dir.h"

class QWidget;

namespace pm::uitest {

// ---------------------------------------------------------------- the test program

// Points the per-user folders that the toolkit and the libraries under it
// write to (home, settings, caches, data, run time) into a temporary folder
// of the test program's own, removed when the program ends: no window test
// writes into the real home. Call first in main, before the application.
void UsePrivateUserFolders();

// ---------------------------------------------------------------- dialogs

// The text a dialog shows: a message box's text, else its labels' texts.
QString DialogText(QWidget* dialog);
// Presses the dialog's OK button (by name or caption), else accepts it.
void PressOk(QWidget* dialog);
// Closes the dialog with its close box (which means Cancel).
void CloseBox(QWidget* dialog);
// Types `text` into the dialog's edit field and presses OK.
void TypeAndOk(QWidget* dialog, const QString& text);

// Answers the modal dialogs that open while it lives, one queued answer per
// dialog, in order. Each answer runs from a zero-delay timer once the dialog
// shows, so it meets the dialog inside its own event loop. A modal dialog
// with no answer left is closed and recorded, so a test never hangs on it.
class ModalAnswers : public QObject {
 public:
  using Answer = std::function<void(QWidget* dialog)>;

  ModalAnswers();
  ~ModalAnswers() override;

  ModalAnswers& then(Answer answer);
  ModalAnswers& ok() { return then(PressOk); }
  ModalAnswers& close() { return then(CloseBox); }
  ModalAnswers& type(const QString& text);

  int pending() const { return static_cast<int>(answers_.size()); }
  // Every dialog answered, as "title|text", in order.
  const QStringList& seen() const { return seen_; }
  // The dialogs that opened with no answer left (they were closed).
  const QStringList& unexpected() const { return unexpected_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::deque<Answer> answers_;
  QStringList seen_;
  QStringList unexpected_;
};

// ---------------------------------------------------------------- platform stand-ins

class CountingShortcut : public DesktopShortcut {
 public:
  void Make(const std::filesystem::path& target, const std::string& title) noexcept override {
    ++made;
    last_target = target;
    last_title = title;
  }
  int made = 0;
  std::filesystem::path last_target;
  std::string last_title;
};

// Two queues (driver printers unless named in `raw`) and a driver canvas
// that records what is drawn.
class RecordingPrinters : public Printers {
 public:
  std::vector<std::string> Names() override { return names; }
  int CurrentIndex() override { return names.empty() ? -1 : current; }
  void SetCurrent(int index) override {
    if (index >= 0 && index < static_cast<int>(names.size())) current = index;
  }
  std::string CurrentName() override {
    return names.empty() ? std::string() : names[static_cast<std::size_t>(current)];
  }
  Canvas& DriverCanvas() override { return canvas; }
  QueueKind KindOf(const std::string& printer) override {
    for (const std::string& name : raw)
      if (name == printer) return QueueKind::kRaw;
    return QueueKind::kDriver;
  }
  PrinterKind KindOfPrinter(const std::string& printer) override {
    auto it = kinds.find(printer);
    return it != kinds.end() ? it->second : Printers::KindOfPrinter(printer);
  }

  std::vector<std::string> names{"laser-one", "laser-two"};
  std::map<std::string, PrinterKind> kinds;  // what a PCL job's route sees, where a test says
  std::vector<std::string> raw;              // the raw queues among them
  int current = 0;
  pm::test::RecordingCanvas canvas;
};

// Keeps each raw job's bytes; fails with a SpoolError when told to.
class RecordingSpooler : public RawSpooler {
 public:
  int SpoolRawFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name) override;
  struct Job {
    std::string printer;
    std::string bytes;
    std::string name;
  };
  std::vector<Job> jobs;
  bool fail = false;
  std::function<void()> while_spooling;  // runs inside every job
};

// ---------------------------------------------------------------- working folder

// A working folder in a temporary directory and a session on it. The
// program path is fixed, so the caption is known.
class WorkingDay {
 public:
  // An empty working folder (the start-up makes its sub-folders).
  WorkingDay();

  // Lays out the sample day (the default sample options, or `reports`
  // reports); false (and a reason in `error`) when it cannot.
  bool LayOutSampleDay(QString& error, int reports = 0);
  // Writes `bytes` as the report text Pacemark.TXT (no data file).
  void WriteReportText(const std::string& bytes);
  // Writes a file of the working folder.
  void WriteFile(const std::string& relative, const std::string& bytes);

  // Reads the day's data file ahead, as the program does while its window
  // starts; before the session is made.
  void ReadDayAhead();
  // The session, made on first use.
  pm::Session& session();

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& profile() const { return profile_; }
  static std::filesystem::path ProgramPath() { return "/opt/Pacemark Test/Exec/pacemark"; }

  // Runs where the session's report files are written on their own thread,
  // before they are (set before the session is made).
  std::function<void()> before_report_files;

  CountingShortcut shortcut;
  RecordingPrinters printers;
  RecordingSpooler spooler;

 private:
  pm::test::TempDir dir_;
  std::filesystem::path profile_;
  std::filesystem::path folder_;
  std::unique_ptr<pm::DayPrefetch> prefetch_;  // outlives the session that takes it
  std::unique_ptr<pm::Session> session_;
};

// The lines of a CP437 text file as the text view shows them (read with the
// house line conventions); FileError when it cannot be read.
QStringList ViewLinesOf(const std::filesystem::path& file);
// The file's bytes; throws when it cannot be read, as the real spooler does.
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace pm::uitest
