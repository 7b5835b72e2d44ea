#include "ui/splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

TSplash::TSplash(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Splash");
  setWindowTitle(tr("    initializing..."));
  setFixedSize(384, 262);
}

void TSplash::showAndPaint() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area(QPoint(0, 0), size());
    area.moveCenter(screen->availableGeometry().center());
    setGeometry(area);
  }
  show();
  repaint();
  // Let the window system map and draw it; the user cannot act on it yet.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
