// The scratch editor's dialog: the report text in an editable area and OK.
#pragma once
#include <QDialog>
#include <string>

class QPlainTextEdit;
class QLabel;
class QPushButton;

class TEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEditForm(QWidget* parent);

  // Shows the CP437 `bytes` of a report for editing and returns true on OK,
  // with the edited bytes in `bytes`; closing otherwise returns false and
  // leaves them alone. CR LF and a lone LF end a line; every other byte is
  // shown as its CP437 character. On OK every line ends in CR LF again, a
  // last line without a line end keeps none, and a text the user left as it
  // was comes back exactly as it came in.
  bool Edit(std::string& bytes);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* EditMemo;
  QPushButton* EditOK;
  QLabel* EditHint;  // one line under the text: how to scratch a horse
};
