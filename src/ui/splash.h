// The window shown while the program starts: a caption and nothing else.
#pragma once
#include <QWidget>

class TSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TSplash(QWidget* parent = nullptr);
  // Shows the window centred on the screen and paints it before returning,
  // so it is on screen while the start-up runs without an event loop.
  void showAndPaint();
};
