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
  void setLimit(int limit) { limit_ = limit; }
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
  // The viewport is kept as a plain widget: the view's last focus-out comes
  // from its QWidget destructor, when it is no longer a scroll area.
  explicit FocusFrame(QAbstractScrollArea* view) : QObject(view), view_(view), viewport_(view->viewport()) {
    view->installEventFilter(this);
    viewport_->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
      viewport_->update();
    if (watched == viewport_ && event->type() == QEvent::Paint && view_->hasFocus() && !painting_) {
      // The rows first, then the frame over them.
      painting_ = true;
      // Sending the event again lets the viewport draw its rows now; painting_ makes this filter
      // pass the nested event through instead of recursing without end.
      QCoreApplication::sendEvent(watched, event);
      painting_ = false;
      QPainter painter(viewport_);
      painter.setPen(QPen(view_->palette().color(QPalette::Highlight), 2));
      // The pen is 2 pixels wide and centred on the edge, so the inset of 1 keeps the frame inside
      // the viewport.
      painter.drawRect(viewport_->rect().adjusted(1, 1, -1, -1));
      return true;
    }
    return false;
  }

 private:
  QWidget* view_;
  QWidget* viewport_;
  bool painting_ = false;
};

}  // namespace

void FitCheckBoxesToRows(QListWidget* list, int row_height) {
  // Fitted again (to rows of another height): the same style, a new limit.
  if (auto* fitted = dynamic_cast<FittedCheckBoxes*>(list->style())) {
    fitted->setLimit(std::max(8, row_height - 2));
    list->doItemsLayout();
    return;
  }
  auto* style = new FittedCheckBoxes(std::max(8, row_height - 2));
  style->setParent(list);
  list->setStyle(style);
}

void FrameFocus(QAbstractScrollArea* view) { new FocusFrame(view); }
