// The desktop shortcut as a shell link (".lnk") in the user's desktop folder.
#pragma once
#include <filesystem>
#include <string>

#include "app/platform_services.h"

namespace pm {

class ShellLinkShortcut : public DesktopShortcut {
 public:
  // Writes "<desktop folder>\<title>.lnk" pointing at `target`, with the
  // target's folder as working folder, replacing any old one. No desktop
  // folder, or any failure, leaves no new file behind and says nothing.
  void Make(const std::filesystem::path& target, const std::string& title) noexcept override;
};

// The desktop folder: the "Desktop" value of the user's shell folders in the
// registry, else the system's known desktop folder; empty when neither says.
std::filesystem::path DesktopFolder();

}  // namespace pm
