// The named mutex between two real processes: this test program started a
// second time holds it.
#include "platform/instance_guard.h"

#include <gtest/gtest.h>

#include "platform/windows/win_api.h"

#include <string>

namespace pm {
namespace {

using std::chrono::milliseconds;

// This program run as "--hold-mutex NAME"; Holding() returns once the child
// has the mutex.
class Holder {
 public:
  explicit Holder(const std::string& name) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in_read, out_write;
    if (!CreatePipe(&in_read, &in_write_, &inherit, 0) || !CreatePipe(&out_read_, &out_write, &inherit, 0))
      throw std::runtime_error("CreatePipe");
    SetHandleInformation(in_write_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read_, HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --hold-mutex " + std::wstring(name.begin(), name.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_))
      throw std::runtime_error("CreateProcessW");
    CloseHandle(in_read);
    CloseHandle(out_write);
  }
  ~Holder() {
    if (in_write_ != nullptr) CloseHandle(in_write_);
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    CloseHandle(out_read_);
  }
  // True once the child says it holds the mutex.
  bool Holding() {
    char text[8] = {};
    DWORD got = 0;
    return ReadFile(out_read_, text, 4, &got, nullptr) && got == 4 && std::string(text, 4) == "held";
  }
  // Closes the child's input: it ends normally, without releasing the mutex.
  void LetEnd() {
    CloseHandle(in_write_);
    in_write_ = nullptr;
    WaitForSingleObject(process_.hProcess, 10000);
  }
  void Kill() {
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, 10000);
  }

 private:
  HANDLE in_write_ = nullptr, out_read_ = nullptr;
  PROCESS_INFORMATION process_{};
};

std::string UniqueName() { return "!PacemarkTest@@@" + std::to_string(GetCurrentProcessId()); }

TEST(WindowsInstanceGuard, ASecondHolderIsRefusedUntilTheFirstEnds) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the holder is killed" : "the holder ends");
    const std::string name = UniqueName() + (killed ? "k" : "e");
    Holder holder(name);
    ASSERT_TRUE(holder.Holding());
    {
      InstanceGuard second(name);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(second.Acquire(milliseconds(300)));
      EXPECT_FALSE(second.Held());
      EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(250));  // it did wait
    }
    if (killed)
      holder.Kill();
    else
      holder.LetEnd();
    // The system frees the mutex of an ended process; the wait gets it at once.
    InstanceGuard next(name);
    EXPECT_TRUE(next.Acquire(milliseconds(2000)));
    EXPECT_TRUE(next.Held());
  }
}

TEST(WindowsInstanceGuard, TheHolderKeepsItWithinItsOwnRun) {
  InstanceGuard guard(UniqueName() + "own");
  EXPECT_TRUE(guard.Acquire());
  EXPECT_TRUE(guard.Acquire(milliseconds(0)));  // asking again changes nothing
  EXPECT_TRUE(guard.Held());
}

}  // namespace
}  // namespace pm
