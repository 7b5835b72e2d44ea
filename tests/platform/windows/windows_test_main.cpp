// The Windows adapter tests. Started as "--hold-mutex NAME" the program is
// the other instance of the single-instance test instead: it takes the mutex,
// says "held" and keeps it until its standard input closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/instance_guard.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-mutex") == 0) {
    pm::InstanceGuard guard(argv[2]);
    if (!guard.Acquire(std::chrono::milliseconds(0)) || !guard.Held()) return 3;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
