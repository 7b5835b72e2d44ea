#include "store/portable_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pm {
namespace {

// Windows takes the part before the first dot of a name as a device name,
// whatever follows it: "CON.x.y" is the console, not a file.
TEST(PortableName, DeviceNamesAreRefusedWhateverFollowsTheFirstDot) {
  const struct {
    std::string name;
    bool portable;
  } cases[] = {
      {"A1xTam01", true},   {"CON", false},      {"con.txt", false},  {"CON.x.y", false},     {"aux.tar.gz", false},
      {"NUL.a.b.c", false}, {"COM1.x.y", false}, {"lpt9.log", false}, {"LPT\xFD.x.y", false}, {"COM0.x", true},
      {"CONx.y", true},     {"CO.N", true},      {"x.CON", true},     {"A1xCON", true},       {"PRN1", true},
      {"", false},          {"name.", false},    {"name ", false},    {"a<b", false},         {"a:b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPortableFileName(c.name), c.portable) << c.name;
}

}  // namespace
}  // namespace pm
