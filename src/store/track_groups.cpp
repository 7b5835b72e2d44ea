/*
 * Decides whether a report's track is in the chosen groups: the code cut from its name is looked
 * up in a fixed table, and the matching row's letter is sought in the selection.
 */
#include "store/track_groups.h"

namespace pm {

const std::vector<std::string>& TrackGroupRows() {
  static const std::vector<std::string> rows = {
      "(A) Tam                 ", "(B) GGx Fer SRx Sac Fno ", "(C) SAx Dmr LRC LAx     ", "(D) Del                 ",
      "(E) Cby EmD             ", "(F) GPx GPW OTC         ", "(G) WOx                 ", "(H) Ind                 ",
      "(I) APx Haw FAN         ", "(J) Mth Med             ", "(K) CDx Kee TPx ElP KDx ", "(L) FGx LaD             ",
      "(M) Pim Lrl Tim Cnl     ", "(N) Pen                 ", "(O) MVR Tdn BtP PrM     ", "(P) Prx                 ",
      "(Q) PID FEx             ", "(R) OPx RPx WRD FMT     ", "(S) Sun TuP Zia Ril SrP ", "(T) LSx Hou Ret         ",
      "(U) DeD EvD             ", "(V) CTx                 ", "(W) Mnr                 ", "(X) FLx                 ",
      "(Y) Bel Aqu Sar         ",
  };
  return rows;
}

std::string_view TrackCode(std::string_view report_name) {
  // Without this test substr would throw for names under three characters; a name of five gives a
  // code of two.
  if (report_name.size() <= 3) return {};
  return report_name.substr(3, 3);
}

bool TrackWanted(std::string_view code, std::string_view groups) {
  // An empty code is part of no row (a name of three characters has none).
  if (code.empty()) return false;
  // With groups "@", the code "WOx" is found in row (G) and accepted through this flag.
  const bool g_selected = groups.find('G') != std::string_view::npos || groups.find('@') != std::string_view::npos;
  for (const std::string& row : TrackGroupRows()) {
    // A short code can occur in several rows, so the search goes on past a row whose letter is not
    // chosen.
    if (row.find(code) == std::string::npos) continue;
    const char letter = GroupLetter(row);
    if (groups.find(letter) != std::string_view::npos || (letter == 'G' && g_selected)) return true;
  }
  return false;
}

}  // namespace pm
