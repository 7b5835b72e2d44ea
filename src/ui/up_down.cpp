/*
 * Steps an integer through a range from two arrow buttons or the Up and Down keys. Clicks and keys
 * meet in Step(), which stores the new position before it emits clicked(), so a slot can read
 * position() at once; setPosition() bypasses it and stays silent.
 */
#include "ui/up_down.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

// A reversed range shrinks to its minimum (5 to 3 becomes 5 to 5) and an increment below 1 becomes
// 1. setPosition() relies on this, as std::clamp needs minimum <= maximum.
TUpDown::TUpDown(QWidget* parent, int minimum, int maximum, int increment, bool wrap)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      increment_(std::max(1, increment)),
      wrap_(wrap),
      position_(minimum),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  up_->setObjectName("Up");
  down_->setObjectName("Down");
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  up_->setAccessibleName(tr("Up"));
  down_->setAccessibleName(tr("Down"));
  for (QToolButton* b : {up_, down_}) {
    // Like the native control: the arrows take no focus and repeat while held.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
  }
  setFocusPolicy(Qt::StrongFocus);
  connect(up_, &QToolButton::clicked, this, &TUpDown::stepUp);
  connect(down_, &QToolButton::clicked, this, &TUpDown::stepDown);
}

void TUpDown::setPosition(int position) { position_ = std::clamp(position, minimum_, maximum_); }

void TUpDown::stepUp() { Step(increment_, true); }
void TUpDown::stepDown() { Step(-increment_, false); }

// An overshoot lands on an end and its remainder is dropped: from 9 in 0 to 10 by 3, up gives 12,
// so 0 with wrap and 10 without. Stopped at an end, it emits nothing.
void TUpDown::Step(int delta, bool up) {
  int next = position_ + delta;
  if (next > maximum_) next = wrap_ ? minimum_ : maximum_;
  if (next < minimum_) next = wrap_ ? maximum_ : minimum_;
  if (next == position_) return;
  position_ = next;
  emit clicked(up);
}

namespace {
constexpr int kFocusMargin = 2;  // room round the arrows for the focus frame
}

void TUpDown::resizeEvent(QResizeEvent*) {
  const QRect inner = rect().adjusted(kFocusMargin, kFocusMargin, -kFocusMargin, -kFocusMargin);
  const int half = inner.height() / 2;
  up_->setGeometry(inner.x(), inner.y(), inner.width(), half);
  down_->setGeometry(inner.x(), inner.y() + half, inner.width(), inner.height() - half);
}

void TUpDown::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up)
    stepUp();
  else if (event->key() == Qt::Key_Down)
    stepDown();
  else
    return QWidget::keyPressEvent(event);
  event->accept();
}

void TUpDown::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusMargin));
  // The pen is centred on its line, so a rectangle one pixel in fills the two-pixel margin without
  // being cut at the edge.
  painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

void TUpDown::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void TUpDown::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}
