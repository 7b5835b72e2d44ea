# shellcheck shell=bash
# Makes a private wine prefix for the Windows tests. Source it:
#
#   . tests/windows/wine_prefix.sh
#   pm_wine_prefix PREFIX   (pm_wine_fonts PREFIX brings an older one's fonts)
#
# The program asks for "Courier New", which no Debian package has; without
# it Qt falls back to a serif face and wine's printer driver prints blank
# pages. The prefix gets the metric-compatible Liberation Mono under that
# name through wine's font replacement table, so no font file is copied or
# shipped.
#
# The Windows user-interface font (Tahoma, which "MS Shell Dlg" stands for)
# comes with Debian's fonts-wine, but this wine does not read the fonts of
# its own data folder: without them menus and dialogs are drawn in a serif
# fallback, and the window tests would measure a font Windows never uses.
# The prefix's Fonts folder links to the package's files.
PM_WINE_FONTS=${PM_WINE_FONTS:-/usr/share/wine/fonts}

# Links the Windows interface font into PREFIX (also a prefix made before).
pm_wine_fonts() {
  local prefix=$1 font
  for font in tahoma.ttf tahomabd.ttf; do
    if [ ! -f "$PM_WINE_FONTS/$font" ]; then
      echo "wine_prefix.sh: no $PM_WINE_FONTS/$font: install Debian's fonts-wine" >&2
      return 1
    fi
    mkdir -p "$prefix/drive_c/windows/Fonts"
    ln -sf "$PM_WINE_FONTS/$font" "$prefix/drive_c/windows/Fonts/$font"
  done
}

pm_wine_prefix() {
  local prefix=$1 reg
  mkdir -p "$prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1 ||
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init >/dev/null 2>&1 || true
  # Wine points the profile's Desktop, Documents and the like at the home
  # folder: the tests' links and files stay inside the prefix instead.
  local link
  for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link" && mkdir -p "$link"
    fi
  done
  pm_wine_fonts "$prefix" || return 1
  reg=$prefix/pacemark-fonts.reg
  printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Courier New"="Liberation Mono"' '' >"$reg"
  WINEPREFIX=$prefix WINEDEBUG=-all wine regedit /S "$(WINEPREFIX=$prefix WINEDEBUG=-all winepath -w "$reg")" \
    >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  if [ ! -f "$prefix/system.reg" ] || ! grep -q '"Courier New"="Liberation Mono"' "$prefix/user.reg"; then
    echo "wine_prefix.sh: the wine prefix in $prefix was not made" >&2
    return 1
  fi
}
