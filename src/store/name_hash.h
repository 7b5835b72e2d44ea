// A hash of a short name (a report's), for the flat tables that look names
// up by the thousand: FNV-1a, its high bits folded into the low ones that
// pick a slot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pm {

inline std::size_t HashName(std::string_view name) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace pm
