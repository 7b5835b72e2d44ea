// Permission tests mean nothing to root, who may write anything. Run as
// root (as CI does), the body runs in a child process that has given up
// root for the "nobody" user, so the test runs everywhere instead of being
// skipped; run by anybody else, it runs as it is.
#pragma once
#include <functional>

namespace pm::test {

// Runs `body` without root's rights; its failures are the test's failures.
// The body makes its own files (a folder made by root before it may not be
// open to it).
void RunUnprivileged(const std::function<void()>& body);

}  // namespace pm::test
