/*
 * Builds fonts from a list of families plus a style hint, which guides Qt's choice when no listed
 * family is installed.
 */
#include "ui/design_fonts.h"

#include <QStringList>

QFont DesignFont(const char* family, int pixels, bool bold, QFont::StyleHint hint) {
  QFont f;
  QStringList families{QString::fromLatin1(family)};
  if (hint == QFont::SansSerif) families << QStringLiteral("Liberation Sans");
  f.setFamilies(families);
  f.setStyleHint(hint);
  // A size in pixels, unlike one in points, does not vary with the screen's DPI.
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QFont BoxGlyphFont(int pixels) {
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  f.setPixelSize(pixels);
  return f;
}
