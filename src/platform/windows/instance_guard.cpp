#include "platform/instance_guard.h"

#include "platform/windows/win_api.h"

#include "platform/windows/win_text.h"

namespace pm {

InstanceGuard::InstanceGuard(std::string name) : name_(std::move(name)) {}

// The mutex is never released: the system does that when the process ends.
InstanceGuard::~InstanceGuard() {
  if (mutex_ != nullptr) CloseHandle(static_cast<HANDLE>(mutex_));
}

bool InstanceGuard::Acquire(std::chrono::milliseconds timeout) {
  if (held_) return true;
  if (mutex_ == nullptr) mutex_ = CreateMutexW(nullptr, FALSE, WideFromUtf8(name_).c_str());
  if (mutex_ == nullptr) return true;  // no mutex to be had: let the start go on
  const DWORD wait = WaitForSingleObject(static_cast<HANDLE>(mutex_), static_cast<DWORD>(timeout.count()));
  if (wait == WAIT_TIMEOUT) return false;
  // Acquired, or abandoned by an instance that ended without releasing it:
  // ours now. A failed wait also lets the start go on, unheld.
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  return true;
}

}  // namespace pm
