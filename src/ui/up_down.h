// An up-down control without an edit field: two arrow buttons that step a
// position through a range. The value is shown elsewhere (a panel beside it).
// It takes the keyboard focus, shows it with a frame round the arrows, and
// the Up and Down keys work it as its arrows do.
#pragma once
#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
  Q_OBJECT
 public:
  // `wrap`: stepping past one end continues at the other; otherwise the
  // position stops at the ends.
  TUpDown(QWidget* parent, int minimum, int maximum, int increment = 1, bool wrap = false);

  int position() const { return position_; }
  // Sets the position, brought into the range; emits nothing.
  void setPosition(int position);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }

  // The arrows, as a click on them: step and emit clicked() when it moved.
  void stepUp();
  void stepDown();
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 signals:
  // After an arrow click that changed the position; `up` names the arrow.
  void clicked(bool up);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Step(int delta, bool up);

  int minimum_, maximum_, increment_;
  bool wrap_;
  int position_;
  QToolButton* up_;
  QToolButton* down_;
};
