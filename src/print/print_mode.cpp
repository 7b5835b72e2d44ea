/*
 * Looks up a print mode's padded label in a table built on the first call and handed out by
 * reference afterwards.
 */
#include "print/print_mode.h"

#include <array>

namespace pm {

const std::string& PrintModeText(int mode) {
  static const std::array<std::string, 8> kTexts = {"     WIN Portrait 9pt        ", "     WIN  *reserved*         ",
                                                    "     WIN Portrait 7pt        ", "     WIN Landscape 7pt       ",
                                                    "     PCL Portrait 10pt       ", "     PCL  *reserved*         ",
                                                    "     PCL Portrait 6pt        ", "     PCL Landscape 6pt       "};
  // The mask keeps any int within the eight entries: 8 wraps to 0, and -1 gives 7.
  return kTexts[static_cast<std::size_t>(mode & 7)];
}

}  // namespace pm
