// The fonts the windows were designed with, as this system can show them.
#pragma once
#include <QFont>

// "Courier New" has a metric twin in fontconfig; for the other designed faces
// the style hint picks the nearest kind (fixed or proportional) from what is
// installed. Proportional ones fall back to Liberation Sans: the default sans
// face runs wider and would push captions such as "     WIN Landscape 7pt"
// out of their boxes.
QFont DesignFont(const char* family, int pixels, bool bold, QFont::StyleHint hint);
inline QFont CourierNew(int pixels, bool bold = false) {
  return DesignFont("Courier New", pixels, bold, QFont::TypeWriter);
}
inline QFont LucidaConsole(int pixels, bool bold = false) {
  return DesignFont("Lucida Console", pixels, bold, QFont::TypeWriter);
}
inline QFont LucidaSans(int pixels, bool bold = false) {
  return DesignFont("Lucida Sans", pixels, bold, QFont::SansSerif);
}
inline QFont SmallFonts(int pixels, bool bold = false) {
  return DesignFont("Small Fonts", pixels, bold, QFont::SansSerif);
}
inline QFont MsSansSerif(int pixels, bool bold = false) {
  return DesignFont("MS Sans Serif", pixels, bold, QFont::SansSerif);
}

// The text views show the reports' box characters; these fixed fonts have
// the whole U+2500..U+259F block, so the boxes join into lines.
QFont BoxGlyphFont(int pixels);
