#include "ui/up_down.h"

#include <QToolButton>

#include <algorithm>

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
  for (QToolButton* b : {up_, down_}) {
    // Like the native control: the arrows take no focus and repeat while held.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
  }
  connect(up_, &QToolButton::clicked, this, &TUpDown::stepUp);
  connect(down_, &QToolButton::clicked, this, &TUpDown::stepDown);
}

void TUpDown::setPosition(int position) { position_ = std::clamp(position, minimum_, maximum_); }

void TUpDown::stepUp() { Step(increment_, true); }
void TUpDown::stepDown() { Step(-increment_, false); }

void TUpDown::Step(int delta, bool up) {
  int next = position_ + delta;
  if (next > maximum_) next = wrap_ ? minimum_ : maximum_;
  if (next < minimum_) next = wrap_ ? maximum_ : minimum_;
  if (next == position_) return;
  position_ = next;
  emit clicked(up);
}

void TUpDown::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}
