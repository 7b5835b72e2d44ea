#include "platform/windows/design_style.h"

#include <QFont>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QWidget>

#include <memory>

namespace pm {

namespace {

class DesignStyle : public QProxyStyle {
 public:
  explicit DesignStyle(const QString& windows_style)
      : QProxyStyle(windows_style), linux_(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_MenuBarItemSpacing && linux_) return linux_->pixelMetric(metric, option, widget);
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    // With a width of their own the empty (disabled) entries would be stops
    // of the keyboard's walk along the bar, as disabled entries are in the
    // Windows style; the walk goes from caption to caption as on Linux.
    if (hint == SH_Menu_AllowActiveAndDisabled && qobject_cast<const QMenuBar*>(widget)) return 0;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    // The Windows style gives an entry with neither text nor icon no size at
    // all.
    if (type == CT_MenuBarItem && size.isEmpty() && linux_)
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
          item && item->text.isEmpty() && item->icon.isNull())
        return linux_->sizeFromContents(type, option, size, widget);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

 private:
  std::unique_ptr<QStyle> linux_;
};

}  // namespace

QStyle* NewDesignStyle(const QString& windows_style) { return new DesignStyle(windows_style); }

void KeepBoldOnScreen(QWidget* control) {
  QFont font = control->font();
  font.setStyleStrategy(QFont::NoAntialias);
  control->setFont(font);
}

}  // namespace pm
