#include "ui/edit_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "platform/qt/qt_text.h"
#include "ui/describe.h"
#include "ui/design_fonts.h"
#include "ui/dialog_keys.h"

using pm::FromCp437;
using pm::ToCp437;

namespace {

// Lines separated by "\n", each line's bytes through the CP437 table, so
// the editor never sees a control character and the bytes come back the same.
QString ToDisplay(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t lf = bytes.find('\n', start);
    std::size_t end = lf == std::string::npos ? bytes.size() : lf;
    std::size_t stop = end > start && lf != std::string::npos && bytes[end - 1] == '\r' ? end - 1 : end;
    out += FromCp437(std::string_view(bytes).substr(start, stop - start));
    if (lf == std::string::npos) break;
    out += u'\n';
    start = lf + 1;
  }
  return out;
}

// The document's bytes as typed: block breaks become CR LF. The raw text is
// used because the plain-text export turns CP437 0xFF (no-break space)
// into a blank.
std::string FromDocument(const QTextDocument& doc) {
  QString raw = doc.toRawText();
  QString out;
  out.reserve(raw.size() + raw.size() / 40);
  for (QChar c : raw) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
      out += u"\r\n";
    else
      out += c;
  }
  return ToCp437(out);
}

}  // namespace

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditForm");
  setWindowTitle(tr("Edit"));
  // Escape does not throw the edits away: only the close box cancels.
  SetDialogKeys(this);
  setFixedSize(786, 446);  // fits the controls and the hint under the text

  EditMemo = new QPlainTextEdit(this);
  EditMemo->setObjectName("EditMemo");
  EditMemo->setGeometry(118, 0, 660, 420);
  EditMemo->setFont(BoxGlyphFont(12));
  EditMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EditMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Long lines wrap on screen only; the text read back has no breaks there.
  EditMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  EditMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QPalette pal = EditMemo->palette();
  pal.setColor(QPalette::Text, QColor(0, 0, 128));
  pal.setColor(QPalette::Base, pal.color(QPalette::Midlight));
  EditMemo->setPalette(pal);
  // Tab walks to OK as in any dialog; Ctrl+Tab types a tab.
  EditMemo->setTabChangesFocus(true);
  EditMemo->installEventFilter(this);

  EditOK = new QPushButton(tr("OK"), this);
  EditOK->setObjectName("EditOK");
  EditOK->setGeometry(0, 360, 108, 54);
  EditOK->setFont(LucidaSans(24));
  EditOK->setAutoDefault(false);
  connect(EditOK, &QPushButton::clicked, this, &QDialog::accept);

  // What to do here, for whoever opens the editor the first time.
  EditHint = new QLabel(tr("To scratch a horse, delete its line or put a ! in it, then press OK: the odds are "
                           "re-priced."),
                        this);
  EditHint->setObjectName("EditHint");
  EditHint->setGeometry(118, 424, 660, 20);
  EditHint->setFont(MsSansSerif(11));

  Describe(EditHint, tr("How to scratch a horse"), EditHint->text());
  Describe(EditMemo, tr("Report text"),
           tr("Delete the lines of scratched horses, or mark them with \"!\"; OK re-prices the odds"));
  Describe(EditOK, tr("OK"), tr("Save the report and re-price its odds"));
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditMemo && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
      EditMemo->insertPlainText(QStringLiteral("\t"));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TEditForm::Edit(std::string& bytes) {
  EditMemo->setPlainText(ToDisplay(bytes));
  const QString shown = EditMemo->document()->toRawText();
  EditMemo->moveCursor(QTextCursor::Start);
  EditMemo->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // Untouched, the text goes back as it came, whatever its line ends were.
  if (ok && EditMemo->document()->toRawText() != shown) bytes = FromDocument(*EditMemo->document());
  EditMemo->clear();
  return ok;
}
