#include "ui/edit_form.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "store/cp437.h"

namespace {

constexpr char16_t kCrGlyph = 0x266A;  // CP437 0x0D as the table shows it
constexpr char16_t kLfGlyph = 0x25D9;  // CP437 0x0A

// The monospace font with box-drawing glyphs that join into lines.
QFont BoxFont(int pixels) {
  for (const char* family : {"Liberation Mono", "DejaVu Sans Mono"}) {
    if (QFontDatabase::hasFamily(family)) {
      QFont f(family);
      f.setPixelSize(pixels);
      return f;
    }
  }
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(pixels);
  return f;
}

bool IsCr(QChar c) { return c == u'\r' || c == kCrGlyph; }
bool IsLf(QChar c) { return c == u'\n' || c == kLfGlyph; }

// Lines separated by "\n"; every other control character as its glyph, so
// the editor never sees one and the CP437 bytes come back the same.
QString ToDisplay(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (IsCr(c) && i + 1 < text.size() && IsLf(text[i + 1])) {
      out += u'\n';
      ++i;
    } else if (IsLf(c)) {
      out += u'\n';
    } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      out += QChar(pm::Cp437ToUnicode(static_cast<unsigned char>(c.unicode())));
    } else {
      out += c;
    }
  }
  return out;
}

// The document's text as typed: block breaks become "\r\n". The raw text is
// used because the plain-text export turns CP437 0xFF (no-break space)
// into a blank.
QString FromDocument(const QTextDocument& doc) {
  QString raw = doc.toRawText();
  QString out;
  out.reserve(raw.size() + raw.size() / 40);
  for (QChar c : raw) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
      out += u"\r\n";
    else
      out += c;
  }
  return out;
}

}  // namespace

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditForm");
  setWindowTitle("Edit");
  setFixedSize(786, 428);  // fits the controls

  EditMemo = new QPlainTextEdit(this);
  EditMemo->setObjectName("EditMemo");
  EditMemo->setGeometry(118, 0, 660, 420);
  EditMemo->setFont(BoxFont(12));
  EditMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EditMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Long lines wrap on screen only; the text read back has no breaks there.
  EditMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  EditMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QPalette pal = EditMemo->palette();
  pal.setColor(QPalette::Text, QColor(0, 0, 128));
  pal.setColor(QPalette::Base, pal.color(QPalette::Midlight));
  EditMemo->setPalette(pal);

  EditOK = new QPushButton("OK", this);
  EditOK->setObjectName("EditOK");
  EditOK->setGeometry(0, 360, 108, 54);
  QFont ok;
  ok.setFamilies({QStringLiteral("Lucida Sans"), QStringLiteral("Liberation Sans")});
  ok.setPixelSize(24);
  EditOK->setFont(ok);
  EditOK->setAutoDefault(false);
  connect(EditOK, &QPushButton::clicked, this, &QDialog::accept);
}

bool TEditForm::Edit(QString& text) {
  EditMemo->setPlainText(ToDisplay(text));
  const QString shown = EditMemo->document()->toRawText();
  EditMemo->moveCursor(QTextCursor::Start);
  EditMemo->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // Untouched, the text goes back as it came, whatever its line ends were.
  if (ok && EditMemo->document()->toRawText() != shown) text = FromDocument(*EditMemo->document());
  EditMemo->clear();
  return ok;
}

void TEditForm::keyPressEvent(QKeyEvent* event) {
  // Escape does not throw the edits away: only the close box cancels.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
