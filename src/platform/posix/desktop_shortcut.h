// The desktop shortcut as a freedesktop.org launcher file.
#pragma once
#include <filesystem>
#include <string>

#include "app/platform_services.h"

namespace pm {

class FreedesktopShortcut : public DesktopShortcut {
 public:
  // Writes "<desktop folder>/<title>.desktop" launching `target` in the
  // target's folder, replacing any old one. No desktop folder, or any failure,
  // leaves no new file behind and says nothing.
  void Make(const std::filesystem::path& target, const std::string& title) noexcept override;
};

// The launcher's text for `target` and `title` (UTF-8, values escaped as the
// Desktop Entry format requires).
std::string DesktopEntryText(const std::filesystem::path& target, const std::string& title);

// `target` as one quoted argument of an Exec key, escaped for the file.
std::string QuoteExecArgument(const std::string& target);

}  // namespace pm
