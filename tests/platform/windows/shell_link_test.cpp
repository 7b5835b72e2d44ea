// The desktop shortcut as a real shell link, in the folder the registry names.
#include <gtest/gtest.h>

#include "platform/windows/shell_link_shortcut.h"
#include "platform/windows/win_api.h"
// The shell headers after windows.h.
#include <objbase.h>
#include <objidl.h>
#include <shobjidl.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
constexpr wchar_t kShellFolders[] = L"Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Sets the user's "Desktop" shell folder for a scope, and puts back what was there.
class ScopedDesktopValue {
 public:
  explicit ScopedDesktopValue(const std::wstring& value) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    wchar_t old[1024];
    DWORD size = sizeof old;
    if (RegGetValueW(key_, nullptr, L"Desktop", RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS) old_ = old;
    Set(value);
  }
  ~ScopedDesktopValue() {
    if (old_)
      Set(*old_);
    else
      RegDeleteValueW(key_, L"Desktop");
    RegCloseKey(key_);
  }

 private:
  void Set(const std::wstring& v) {
    RegSetValueExW(key_, L"Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  std::optional<std::wstring> old_;
};

struct LinkRead {
  std::wstring path, folder;
};

// Reads a link back through the shell's own interfaces.
LinkRead ReadLink(const fs::path& file) {
  LinkRead out;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) out.path = buffer;
    buffer[0] = L'\0';
    if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH))) out.folder = buffer;
  }
  if (persist != nullptr) persist->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  return out;
}

class ShellLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root.path() / "Desktop");
    fs::create_directories(root.path() / "P" / "Exec");
    std::ofstream(target) << "program";
  }
  test::TempDir root;
  fs::path desktop = root.path() / "Desktop";
  fs::path target = root.path() / "P" / "Exec" / "Pacemark.EXE";
};

TEST_F(ShellLinkTest, TheLinkLandsInTheRegistryDesktopAndReadsBack) {
  ScopedDesktopValue value(desktop.wstring());
  EXPECT_EQ(DesktopFolder(), desktop);
  // An old file of that name is replaced.
  std::ofstream(desktop / "Quillrock PACEMARK.lnk") << "not a link";
  ShellLinkShortcut().Make(target, "Quillrock PACEMARK");
  const fs::path link = desktop / "Quillrock PACEMARK.lnk";
  ASSERT_TRUE(fs::exists(link));
  const LinkRead read = ReadLink(link);
  EXPECT_EQ(fs::path(read.path), target);
  // The working folder is the target's folder up to its last backslash.
  EXPECT_EQ(read.folder, (root.path() / "P" / "Exec").wstring() + L"\\");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(desktop)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // no work file left beside it
}

TEST_F(ShellLinkTest, AnEmptyDesktopValueFallsBackToTheKnownFolder) {
  ScopedDesktopValue value(L"");
  EXPECT_FALSE(DesktopFolder().empty());
  EXPECT_NE(DesktopFolder(), desktop);
}

TEST_F(ShellLinkTest, ADesktopThatIsNotThereMakesNoLinkAndNoError) {
  ScopedDesktopValue value((root.path() / "gone").wstring());
  ShellLinkShortcut().Make(target, "Quillrock PACEMARK");
  EXPECT_FALSE(fs::exists(root.path() / "gone"));
}

}  // namespace
}  // namespace pm
