// The scratch editor's dialog: the report text in an editable area and OK.
#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEditForm(QWidget* parent);

  // Shows `text` for editing and returns true on OK, with the edited text
  // in `text`; closing otherwise returns false and leaves `text` alone.
  // Line ends are "\r\n" (or the CP437 glyphs of CR and LF, as a whole-file
  // conversion gives them); a lone LF counts as a line end too. Other
  // control characters are shown as their CP437 glyphs. On OK every line
  // ends in "\r\n" again, a last line without a line end keeps none, and a
  // text the user left as it was comes back exactly as it came in.
  bool Edit(QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPlainTextEdit* EditMemo;
  QPushButton* EditOK;
};
