/*
 * Gives the window tests a private place to run in and a way to answer modal dialogs without a
 * user. A WorkingDay holds temporary folders and builds its session on first use, so files and
 * settings have to be in place before session() is called. ModalAnswers watches the application
 * for modal windows and gives each the next queued answer, which then runs from the event loop.
 * RecordingSpooler keeps the jobs it is given instead of printing them, and the reading helpers
 * return files as raw bytes or as lines of text for comparison.
 */
#include "ui/ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "sample_day.h"
#include "store/cp437.h"
#include "store/file_error.h"
#include "store/files.h"

namespace pm::uitest {
namespace fs = std::filesystem;

// ---------------------------------------------------------------- the test program

void UsePrivateUserFolders() {
  static test::TempDir folders;  // removed at exit, after the application
  const struct {
    const char* variable;
    const char* folder;
  } kinds[] = {{"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
               {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "run"}};
  // The variables are changed for the whole process, so this belongs before the application is
  // built and anything has looked up its folders.
  for (const auto& kind : kinds) {
    const fs::path folder = folders / kind.folder;
    fs::create_directories(folder);
    // The run-time folder must be the user's alone, or the toolkit refuses it.
    fs::permissions(folder, fs::perms::owner_all);
    qputenv(kind.variable, QByteArray::fromStdString(folder.string()));
  }
}

// ---------------------------------------------------------------- dialogs

QString DialogText(QWidget* dialog) {
  // A message box gives its main text alone. Any other dialog gives the texts of its labels, one
  // to a line, with empty ones left out.
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text();
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  return texts.join(QLatin1Char('\n'));
}

// Tries three ways in turn: a visible, enabled button with the caption OK or a name ending in OK
// or Ok, then the Ok button of a standard button box, then accept() on the dialog itself. The
// ampersand is removed first, so "&OK" matches as well.
void PressOk(QWidget* dialog) {
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
    QString caption = b->text();
    caption.remove(QLatin1Char('&'));
    const QString name = b->objectName();
    if (caption == QLatin1String("OK") || name == QLatin1String("OK") || name.endsWith(QLatin1String("OK")) ||
        name.endsWith(QLatin1String("Ok"))) {
      if (b->isVisible() && b->isEnabled()) {
        b->click();
        return;
      }
    }
  }
  for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
    if (QAbstractButton* b = box->button(QDialogButtonBox::Ok)) {
      b->click();
      return;
    }
  }
  if (auto* d = qobject_cast<QDialog*>(dialog)) d->accept();
}

void CloseBox(QWidget* dialog) { dialog->close(); }

void TypeAndOk(QWidget* dialog, const QString& text) {
  // Only the first line edit found is filled. A dialog without one just gets its OK.
  if (QLineEdit* edit = dialog->findChild<QLineEdit*>()) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  PressOk(dialog);
}

ModalAnswers::ModalAnswers() { qApp->installEventFilter(this); }
ModalAnswers::~ModalAnswers() { qApp->removeEventFilter(this); }

ModalAnswers& ModalAnswers::then(Answer answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

ModalAnswers& ModalAnswers::type(const QString& text) {
  return then([text](QWidget* dialog) { TypeAndOk(dialog, text); });
}

// Acts only on the Show event of a modal top-level window, and returns false on every path so that
// the dialog still shows as usual.
bool ModalAnswers::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (!widget->isWindow() || !widget->isModal()) return false;
  const QString what = widget->windowTitle() + QLatin1Char('|') + DialogText(widget);
  Answer answer;
  // With no answer left the dialog is noted as unexpected and closed, so the test can go on to
  // report it instead of waiting for a user.
  if (answers_.empty()) {
    unexpected_ << what;
    answer = CloseBox;
  } else {
    seen_ << what;
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  // The dialog's own event loop runs the answer, once it has started.
  QPointer<QWidget> dialog(widget);
  // Run directly, the answer would act on a dialog still in the middle of showing. The QPointer
  // turns null if the dialog is gone by then.
  QTimer::singleShot(0, widget, [dialog, answer] {
    if (dialog) answer(dialog);
  });
  return false;
}

// ---------------------------------------------------------------- platform stand-ins

int RecordingSpooler::SpoolRawFile(const std::string& printer, const fs::path& file, const std::string& job_name) {
  // The hook runs before the failure flag is read, so it can set the flag for this very job. A
  // refused job is not recorded. Job numbers count from 1, and the bytes are copied here, so the
  // file may be deleted afterwards.
  if (while_spooling) while_spooling();
  if (fail) throw SpoolError("Printer \"" + printer + "\": the queue refused the job");
  jobs.push_back({printer, ReadBytes(file), job_name});
  return static_cast<int>(jobs.size());
}

// ---------------------------------------------------------------- working folder

WorkingDay::WorkingDay() {
  profile_ = dir_ / "home";
  folder_ = dir_ / "work";
  fs::create_directories(profile_);
  fs::create_directories(folder_);
}

bool WorkingDay::LayOutSampleDay(QString& error, int reports) {
  try {
    pm::SampleOptions options;
    // Zero or a negative count keeps the default number of reports.
    if (reports > 0) options.reports = reports;
    pm::LayOutSampleFolder(folder_, options);
  } catch (const pm::FileError& e) {
    error = QStringLiteral("laying out the sample day failed: ") + QString::fromStdString(e.what());
    return false;
  }
  return true;
}

void WorkingDay::WriteFile(const std::string& relative, const std::string& bytes) {
  const fs::path p = folder_ / relative;
  // Makes the subfolder first, so a name such as "Archive/nov30.ARC" works in a fresh folder.
  fs::create_directories(p.parent_path());
  pm::test::WriteAll(p, bytes);
}

void WorkingDay::WriteReportText(const std::string& bytes) { WriteFile("Pacemark.TXT", bytes); }

// Call before the first session(), which takes this pointer once, when it builds the session.
void WorkingDay::ReadDayAhead() { prefetch_ = std::make_unique<pm::DayPrefetch>(folder_); }

// Later calls return the same session, so a change to before_report_files after the first call has
// no effect on it.
pm::Session& WorkingDay::session() {
  if (!session_) {
    pm::SessionEnv env;
    env.prefetch = prefetch_.get();
    env.profile = profile_;
    env.program_path = ProgramPath();
    env.working_folder = folder_;
    env.services = {&shortcut, &printers, &spooler};
    env.before_report_files = before_report_files;
    session_ = std::make_unique<pm::Session>(std::move(env));
  }
  return *session_;
}

std::string ReadBytes(const fs::path& file) {
  pm::InFile in(file);
  std::string bytes;
  char buffer[16384];
  // Reads in blocks until Read gives 0. Nothing is converted, so line ends such as "\r\n" stay in
  // the result.
  for (std::size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

QStringList ViewLinesOf(const fs::path& file) {
  QStringList lines;
  pm::LineReader reader(file);
  // Each line is converted from code page 437, so it can be compared with text taken from the
  // window.
  for (std::string line; reader.Next(line);) lines << QString::fromStdU16String(pm::Cp437ToUtf16(line));
  return lines;
}

}  // namespace pm::uitest
