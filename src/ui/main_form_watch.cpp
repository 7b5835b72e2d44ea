// The main window's watch list and its find across the archived days: the
// marks of the watched reports, F4 through the watched places, Ctrl+W, the
// watch list's dialog, and the find bar's All days.
#include <QAction>
#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <set>

#include "platform/qt/qt_text.h"
#include "ui/find_bar.h"
#include "ui/main_form.h"
#include "ui/message_box.h"
#include "ui/watch_form.h"

using pm::FromCp437;
using pm::ToCp437;

namespace {

// The decoration beside a watched report's name: a small filled eye-like
// dot, drawn once.
const QIcon& WatchedIcon() {
  // Built on the first call and not at program start, because a QPixmap needs the application
  // object to exist; later calls return the same icon.
  static const QIcon icon = [] {
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(160, 0, 0), 1));
    painter.setBrush(QColor(230, 40, 40));
    // The circle runs from 1 to 9 in a pixmap of 10, so its one-pixel outline is not cut off at
    // the edges.
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    return QIcon(pixmap);
  }();
  return icon;
}

// A few of `names`, then how many more.
QString FewOf(const QStringList& names, int few) {
  // With `few` at 3, three names come back in full, while five give the first three and "and 2
  // more".
  if (names.size() <= few) return names.join(QStringLiteral(", "));
  return QObject::tr("%1 and %2 more").arg(names.mid(0, few).join(QStringLiteral(", "))).arg(names.size() - few);
}

}  // namespace

// Needs ArchiveMenu to exist already, since the list's command is appended to it. The other three
// actions get no menu entry here and work by their shortcuts.
void TMainForm::createWatch() {
  WatchList1 = ArchiveMenu->addAction(tr("&Watch list..."), this, &TMainForm::WatchListClick);
  WatchList1->setObjectName(QStringLiteral("WatchList1"));
  WatchAddKey = new QAction(tr("Watch the selected name"), this);
  WatchAddKey->setObjectName(QStringLiteral("WatchAddKey"));
  WatchAddKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(WatchAddKey, &QAction::triggered, this, &TMainForm::WatchAddClick);
  WatchNextKey = new QAction(tr("Go to the next watched name"), this);
  WatchNextKey->setObjectName(QStringLiteral("WatchNextKey"));
  WatchNextKey->setShortcut(QKeySequence(Qt::Key_F4));
  connect(WatchNextKey, &QAction::triggered, this, [this] { WatchStep(+1); });
  WatchPreviousKey = new QAction(tr("Go to the watched name before"), this);
  WatchPreviousKey->setObjectName(QStringLiteral("WatchPreviousKey"));
  WatchPreviousKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
  connect(WatchPreviousKey, &QAction::triggered, this, [this] { WatchStep(-1); });
  // A shortcut works only for an action that belongs to a widget, so the three are added to the
  // window itself.
  addActions({WatchAddKey, WatchNextKey, WatchPreviousKey});
  WatchStatus = new QLabel(statusBar());
  WatchStatus->setObjectName(QStringLiteral("WatchStatus"));
  statusBar()->addPermanentWidget(WatchStatus);
}

// Returns the open day's matches first, then those of the archives if `all_days` is set. The
// numbers tell them apart: a match in the day has its item and -1 for the archive, a match in an
// archive has item -1 and an index into findArchives_.
std::vector<TFindBar::Match> TMainForm::FindMatches(const std::string& text, bool all_days) {
  std::vector<TFindBar::Match> found;
  const pm::TextFinder finder(text);
  Command([&] {
    session_.FindInDay(finder, [&](const pm::TextMatch& m) {
      found.push_back({m.item, m.line, static_cast<int>(m.column), -1, {}, {}});
    });
  });
  // Emptied for a search of the day alone too, so no list from an earlier search lingers.
  findArchives_.clear();
  if (!all_days) return found;
  std::vector<std::string> failures;
  Command([&] {
    // Kept in a member because the matches carry an index into this list; it must not be reordered
    // while they are in use.
    findArchives_ = session_.Archives();
    pm::FindInArchives(findArchives_, finder, [&](std::size_t archive, const pm::ArchiveFound& f) {
      if (!f.failure.empty()) failures.push_back(f.failure);
      for (const pm::ArchiveLine& l : f.lines) {
        const std::string& report = f.registry[l.report];
        const QString where = FromCp437(findArchives_[archive].name) + QStringLiteral(", ") + FromCp437(report);
        pm::FindInLine(finder, -1, l.line, l.text, [&](const pm::TextMatch& m) {
          found.push_back({-1, m.line, static_cast<int>(m.column), static_cast<int>(archive), report, where});
        });
      }
    });
  });
  // An archive that cannot be read is passed over; the line says so.
  if (!failures.empty()) ShowPrintOutcome(QString::fromStdString(failures.front()));
  return found;
}

// ---------------------------------------------------------------- marks

void TMainForm::scheduleWatchMarks() {
  if (session_.report_files_pending() || closed_) return;
  // The marks are current only if both versions equal those the last refresh recorded; a change in
  // either makes them due.
  if (session_.list_version() == watchedList_ && session_.watch_version() == watchedVersion_) return;
  if (watchMarksWanted_) return;
  // The flag goes up even before the first paint, when no timer is started. The refresh is then
  // still owed, and WatchStep, for one, carries it out.
  watchMarksWanted_ = true;
  // Never before the first paint: the list and the report come first.
  if (painted_) QTimer::singleShot(0, this, [this] { refreshWatchMarks(); });
}

void TMainForm::refreshWatchMarks() {
  // WatchStep may have done the work before the timer fires; the lowered flag then ends the call
  // here.
  if (!watchMarksWanted_) return;
  watchMarksWanted_ = false;
  // Things may have changed between the queuing and the timer, so both conditions are tested
  // again. With the flag already down, a later schedule call can queue anew.
  if (closed_ || session_.report_files_pending()) return;
  watchPlaces_.clear();
  watchedEntries_.assign(session_.items().size(), {});
  // The places are about to be renumbered, so the old position means nothing; -1 makes the next
  // step start from the selected report.
  watchCurrent_ = -1;
  std::string message;
  // This can run from a timer, and an exception must not pass through Qt's event loop, so a
  // failure becomes the message shown at the end. Places collected before it are kept.
  try {
    message = session_.TakeWatchMessage();
    const std::vector<pm::WatchEntry>& entries = session_.watch_entries();
    session_.WatchInDay([&](const pm::Session::WatchPlace& p) {
      // The name is held in code page 437, one byte to a character, so its size is also the number
      // of characters to highlight.
      watchPlaces_.push_back(
          {p.item, p.line, static_cast<int>(p.column), static_cast<int>(entries[p.entry].name.size()), p.entry});
      std::vector<std::size_t>& held = watchedEntries_[static_cast<std::size_t>(p.item)];
      // A name found three times in a report gives three places to step through but one entry for
      // its row.
      if (std::find(held.begin(), held.end(), p.entry) == held.end()) held.push_back(p.entry);
    });
  } catch (const std::exception& e) {
    message = e.what();
  }
  // Recorded after a failure too, so the same state is not tried over and over. This must come
  // before markWatchedRows, which compares watchedList_ with the session's version and would
  // otherwise clear the marks.
  watchedList_ = session_.list_version();
  watchedVersion_ = session_.watch_version();
  markWatchedRows(0, listedRows_);
  std::set<std::size_t> names;
  int reports = 0;
  for (const auto& held : watchedEntries_) {
    // A row counts once however many names it holds, and the set counts a name once across rows:
    // rows holding entries {0, 1} and {1} give 2 names in 2 reports.
    reports += !held.empty();
    names.insert(held.begin(), held.end());
  }
  WatchStatus->setText(session_.watch_entries().empty()
                           ? QString()
                           : tr("Watched: %1 names in %2 reports").arg(names.size()).arg(reports));
  // A list that cannot be read says so once, not at every list build.
  if (!message.empty() && message != shownWatchMessage_) ShowMessage(this, QString::fromStdString(message));
  if (!message.empty()) shownWatchMessage_ = message;
}

// Brings the rows from `from` up to but not including `to` in line with watchedEntries_. If the
// list has changed since the last refresh, the row numbers no longer fit, and marks are removed so
// that none stands beside the wrong report.
void TMainForm::markWatchedRows(int from, int to) {
  const bool current = watchedList_ == session_.list_version();
  const std::vector<pm::WatchEntry>* entries = nullptr;
  for (int i = from; i < to && i < ReportListBox->count(); ++i) {
    QListWidgetItem* item = ReportListBox->item(i);
    const std::vector<std::size_t>* held = current && i < static_cast<int>(watchedEntries_.size())
                                               ? &watchedEntries_[static_cast<std::size_t>(i)]
                                               : nullptr;
    if (!held || held->empty()) {
      // Only a row that carries a mark is changed, which spares the view a change notice for each
      // plain row.
      if (!item->data(Qt::DecorationRole).isNull()) {
        item->setData(Qt::DecorationRole, QVariant());
        item->setToolTip(QString());
      }
      continue;
    }
    if (!entries) entries = &session_.watch_entries();
    QStringList tip;
    for (std::size_t e : *held) {
      const pm::WatchEntry& entry = (*entries)[e];
      tip << (entry.note.empty() ? FromCp437(entry.name)
                                 : FromCp437(entry.name) + QStringLiteral(" \u2014 ") + FromCp437(entry.note));
    }
    item->setIcon(WatchedIcon());
    item->setToolTip(tr("Watched: %1").arg(tip.join(QStringLiteral("; "))));
  }
}

// ---------------------------------------------------------------- commands

void TMainForm::WatchStep(int direction) {
  FinishStartUp();
  // The places must belong to the present list and names before they are stepped through, so a
  // refresh that is due happens here at once. Raising the flag gets it past the guard in
  // refreshWatchMarks.
  if (watchMarksWanted_ || watchedList_ != session_.list_version() || watchedVersion_ != session_.watch_version()) {
    watchMarksWanted_ = true;
    refreshWatchMarks();
  }
  if (watchPlaces_.empty()) {
    ShowPrintOutcome(tr("No watched name in this day"));
    return;
  }
  const int count = static_cast<int>(watchPlaces_.size());
  // No step has been made since the last refresh. With item 5 selected and places in items 2, 5, 5
  // and 8, forward starts at index 1, the first place in the selected report, and backward at
  // index 0, the last place before it. With none on that side it wraps to the other end. Both
  // scans count on the places being in item order.
  if (watchCurrent_ < 0 || watchCurrent_ >= count) {
    // As find: from the report on view.
    const int at = session_.selected();
    if (direction > 0) {
      watchCurrent_ = 0;
      while (watchCurrent_ < count && watchPlaces_[static_cast<std::size_t>(watchCurrent_)].item < at) ++watchCurrent_;
      if (watchCurrent_ == count) watchCurrent_ = 0;
    } else {
      watchCurrent_ = count - 1;
      while (watchCurrent_ >= 0 && watchPlaces_[static_cast<std::size_t>(watchCurrent_)].item >= at) --watchCurrent_;
      if (watchCurrent_ < 0) watchCurrent_ = count - 1;
    }
  } else {
    // Adding `count` keeps the sum from going negative: with 4 places, a step back from 0 gives (0
    // - 1 + 4) % 4 = 3.
    watchCurrent_ = (watchCurrent_ + direction + count) % count;
  }
  // Copied, so it stays valid even if watchPlaces_ is rebuilt while the report is being selected.
  const WatchPlace place = watchPlaces_[static_cast<std::size_t>(watchCurrent_)];
  Command([&] { session_.SelectItem(place.item); });
  ShowMatchInView(MainMemo, place.line, place.column, place.length);
  const pm::WatchEntry& entry = session_.watch_entries()[place.entry];
  ShowPrintOutcome(tr("Watched %1 of %2: %3").arg(watchCurrent_ + 1).arg(count).arg(FromCp437(entry.name)));
}

void TMainForm::WatchAddClick() {
  QString text = MainMemo->textCursor().selectedText().trimmed();
  if (text.isEmpty()) text = FindBar->text().trimmed();
  if (text.isEmpty()) {
    ShowPrintOutcome(tr("Select a name in the report to watch it"));
    return;
  }
  const std::string name = ToCp437(text);
  // A character that code page 437 lacks does not survive the way there and back, so the
  // comparison stops a name that would be stored altered.
  if (FromCp437(name) != text || !pm::WatchNameOk(name)) {
    ShowPrintOutcome(tr("Not a name to watch: up to 31 characters on one line"));
    return;
  }
  bool added = false;
  const std::string failure = Command([&] {
    // An entry already there is left alone, as putting it again would pass an empty note in place
    // of the user's own.
    if (pm::FindWatchEntry(session_.watch_entries(), name)) return;
    added = session_.WatchPut(name, std::string());
  });
  if (!failure.empty()) return;
  ShowPrintOutcome(added ? tr("Watching %1").arg(text) : tr("%1 is watched already").arg(text));
}

void TMainForm::WatchListClick() {
  FinishStartUp();
  TWatchForm::Hooks hooks;
  hooks.rows = [this] {
    std::vector<TWatchForm::Row> rows;
    // Every archive is read for the names: that may take a moment.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Command([&] {
      const std::vector<pm::WatchEntry>& entries = session_.watch_entries();
      // Both run parallel to `entries`: index e holds the places, or the archived days, of the
      // e-th name.
      std::vector<QStringList> day(entries.size()), seen(entries.size());
      session_.WatchInDay([&](const pm::Session::WatchPlace& p) {
        const QString place =
            tr("%1 line %2").arg(FromCp437(session_.items()[static_cast<std::size_t>(p.item)].name)).arg(p.line + 1);
        // A name that stands twice on one line gives the same text twice and is listed once.
        if (!day[p.entry].contains(place)) day[p.entry] << place;
      });
      const std::vector<pm::ArchiveFile> archives = session_.Archives();
      std::vector<std::string> names;
      for (const pm::WatchEntry& e : entries) names.push_back(e.name);
      // Built in the order of `entries`, so the index the matcher reports also fits `entries`,
      // `day` and `seen`.
      const pm::WatchMatcher matcher(names);
      pm::WatchInArchives(archives, matcher, [&](std::size_t archive, const pm::ArchiveFound& f) {
        // The lines found do not say which name they hold, so each is scanned again. The flags
        // make a day count once for a name, however many of its lines have it.
        std::vector<bool> in(entries.size(), false);
        for (const pm::ArchiveLine& l : f.lines)
          matcher.Scan(l.text, [&](std::size_t e, std::size_t) { in[e] = true; });
        for (std::size_t e = 0; e < entries.size(); ++e)
          if (in[e]) seen[e] << FromCp437(archives[archive].name);
      });
      for (std::size_t e = 0; e < entries.size(); ++e)
        rows.push_back({FromCp437(entries[e].name), FromCp437(entries[e].note),
                        day[e].isEmpty() ? tr("not in this day") : FewOf(day[e], 4),
                        seen[e].isEmpty() ? tr("in no archived day") : FewOf(seen[e], 3)});
    });
    QGuiApplication::restoreOverrideCursor();
    return rows;
  };
  hooks.put = [this](const QString& name, const QString& note) {
    const std::string n = ToCp437(name), t = ToCp437(note);
    if (FromCp437(n) != name || FromCp437(t) != note)
      return tr("The name or note holds a character reports cannot hold.");
    // Two kinds of trouble are kept apart: a failure has its own text, while `ok` left false means
    // the session turned the name or note down. An empty answer means success.
    bool ok = false;
    const std::string failure = Command([&] { ok = session_.WatchPut(n, t); });
    if (!failure.empty()) return QString::fromStdString(failure);
    return ok ? QString() : tr("A name has 1 to 31 characters and a note at most 255, each on one line.");
  };
  hooks.remove = [this](const QString& name) {
    bool ok = false;
    const std::string failure = Command([&] { ok = session_.WatchRemove(ToCp437(name)); });
    if (!failure.empty()) return QString::fromStdString(failure);
    return ok ? QString() : tr("%1 is not on the watch list.").arg(name);
  };
  TWatchForm form(this, std::move(hooks));
  form.Run();
  // The marks follow the list as it now stands.
  refreshWatchMarks();
}
