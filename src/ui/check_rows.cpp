#include "ui/check_rows.h"

#include <QListWidget>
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

}  // namespace

void FitCheckBoxesToRows(QListWidget* list, int row_height) {
  auto* style = new FittedCheckBoxes(std::max(8, row_height - 2));
  style->setParent(list);
  list->setStyle(style);
}
