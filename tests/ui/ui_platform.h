// Where Linux and Windows really differ for the window tests, said once: the
// tests ask here instead of assuming either system. Everything else the
// window does is the same on both, and the tests hold it so.
#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#ifdef _WIN32
#include "platform/windows/win_api.h"
#else
#include <csignal>
#endif

namespace pm::uitest::platform {

// The font that serves the designed "Courier New": on Linux fontconfig's
// metric twin from Debian's fonts-liberation; on Windows the font itself
// (the test prefix under wine has one made from a Debian font).
inline QString CourierNewFamily() {
#ifdef _WIN32
  return QStringLiteral("Courier New");
#else
  return QStringLiteral("Liberation Mono");
#endif
}

// The user-interface font the menus and dialogs are drawn in: on Windows
// Tahoma, which "MS Shell Dlg" stands for (under wine from Debian's
// fonts-wine); on Linux fontconfig's default sans face.
inline QString UiFontFamily() {
#ifdef _WIN32
  return QStringLiteral("Tahoma");
#else
  return QStringLiteral("DejaVu Sans");
#endif
}

// The standard printer dialog. On Linux it is Qt's own, a modal dialog of
// widgets that a test answers and reads (its OK button, the output file's
// field). On Windows it is the system's own, which Qt runs only for one of
// the system's printers (never for a PDF file) and which holds no widgets.
#ifdef _WIN32
inline constexpr bool kQtPrintDialog = false;
#else
inline constexpr bool kQtPrintDialog = true;
#endif

// The translations of Qt's own texts: Debian installs them beside its Qt;
// the Qt for Windows built here has none to ship.
#ifdef _WIN32
inline constexpr bool kQtTranslations = false;
#else
inline constexpr bool kQtTranslations = true;
#endif

// What poppler's pdfinfo or pdftotext ("-" for the text) says of a PDF: on
// Linux from poppler-utils; Windows has no such tools (nullopt), and the
// PDF's pages are then left unread.
inline std::optional<QString> PdfTool(const QString& tool, const std::filesystem::path& pdf) {
#ifdef _WIN32
  (void)tool;
  (void)pdf;
  return std::nullopt;
#else
  QProcess process;
  QStringList args{QString::fromStdString(pdf.string())};
  if (tool == QLatin1String("pdftotext")) args << QStringLiteral("-");
  process.start(tool, args);
  if (!process.waitForFinished()) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
#endif
}

// Whether the system draws a maximise box on `window`: on Windows its
// window style; elsewhere what Qt asks of the window manager.
inline bool HasMaximiseBox(QWidget* window) {
#ifdef _WIN32
  const HWND hwnd = reinterpret_cast<HWND>(window->winId());
  return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) != 0;
#else
  return (window->windowHandle() ? window->windowHandle()->flags() : window->windowFlags()) &
         Qt::WindowMaximizeButtonHint;
#endif
}

// The system's requests to end the program, each as the system sends it to
// the window: SIGTERM (a logout, a shutdown, kill) and SIGHUP (the terminal
// gone) on Linux; on Windows the log-off question (WM_QUERYENDSESSION),
// which Qt turns into a commit-data request, followed here by word that the
// session goes on after all (WM_ENDSESSION, FALSE), so the test program
// itself is not ended and the next question is asked afresh.
struct EndRequest {
  const char* name;
  std::function<void(QWidget* window)> send;
};
inline std::vector<EndRequest> EndRequests() {
#ifdef _WIN32
  return {{"log-off", [](QWidget* window) {
             const HWND hwnd = reinterpret_cast<HWND>(window->winId());
             PostMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
             PostMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
           }}};
#else
  return {{"SIGTERM", [](QWidget*) { ::raise(SIGTERM); }}, {"SIGHUP", [](QWidget*) { ::raise(SIGHUP); }}};
#endif
}

}  // namespace pm::uitest::platform
