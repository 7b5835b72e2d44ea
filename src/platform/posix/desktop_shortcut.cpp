#include "platform/posix/desktop_shortcut.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <string_view>

namespace pm {

namespace {

// The string-value escapes of the format, applied last.
std::string EscapeValue(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ':
        out += i == 0 ? "\\s" : " ";  // a leading space would be trimmed
        break;
      default: out += c;
    }
  }
  return out;
}

bool WriteAllTo(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string QuoteExecArgument(const std::string& target) {
  // Inside double quotes the Exec rules escape " ` $ \ with a backslash, and
  // % stands for field codes, so a literal one is doubled.
  std::string quoted = "\"";
  for (char c : target) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeValue(quoted);
}

std::string DesktopEntryText(const std::filesystem::path& target, const std::string& title) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EscapeValue(title) + "\n";
  text += "Exec=" + QuoteExecArgument(target.string()) + "\n";
  text += "Path=" + EscapeValue(target.parent_path().string()) + "\n";
  // The icon the package installs in the icon theme.
  text += "Icon=pacemark\n";
  text += "Terminal=false\n";
  return text;
}

void FreedesktopShortcut::Make(const std::filesystem::path& target, const std::string& title) noexcept {
  try {
    const QString desktop_location = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop_location.isEmpty()) return;
    const std::filesystem::path desktop = desktop_location.toStdString();
    std::error_code ec;
    if (!std::filesystem::is_directory(desktop, ec)) return;

    std::string file_title = title;
    for (char& c : file_title)
      if (c == '/') c = '_';
    const std::filesystem::path final_path = desktop / (file_title + ".desktop");

    // Written beside the final name and renamed over it, so nobody ever sees
    // half a launcher and a failed write leaves the old one in place.
    const std::string text = DesktopEntryText(target, title);
    std::string temp = (desktop / ("." + file_title + ".desktop.XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool ok = WriteAllTo(fd, text) && ::fchmod(fd, 0755) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), final_path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
  } catch (...) {
    // A shortcut is a convenience: failing to make one is never reported.
  }
}

}  // namespace pm
