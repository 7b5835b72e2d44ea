// The floor for a whole process: a static hello-world, started and ended.
#include <cstdio>

int main() {
  std::puts("hello");
  return 0;
}
