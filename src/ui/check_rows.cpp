#include "ui/check_rows.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QProxyStyle>

#include <algorithm>

namespace {

class FittedCheckBoxes : public QProxyStyle {
 public:
  explicit FittedCheckBoxes(int limit) : limit_(limit) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) return std::min(size, limit_);
    return size;
  }

 private:
  int limit_;
};

class FocusFrame : public QObject {
 public:
  explicit FocusFrame(QAbstractScrollArea* view) : QObject(view), view_(view) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
      view_->viewport()->update();
    if (watched == view_->viewport() && event->type() == QEvent::Paint && view_->hasFocus() && !painting_) {
      // The rows first, then the frame over them.
      painting_ = true;
      QCoreApplication::sendEvent(watched, event);
      painting_ = false;
      QPainter painter(view_->viewport());
      painter.setPen(QPen(view_->palette().color(QPalette::Highlight), 2));
      painter.drawRect(view_->viewport()->rect().adjusted(1, 1, -1, -1));
      return true;
    }
    return false;
  }

 private:
  QAbstractScrollArea* view_;
  bool painting_ = false;
};

}  // namespace

void FitCheckBoxesToRows(QListWidget* list, int row_height) {
  auto* style = new FittedCheckBoxes(std::max(8, row_height - 2));
  style->setParent(list);
  list->setStyle(style);
}

void FrameFocus(QAbstractScrollArea* view) { new FocusFrame(view); }
