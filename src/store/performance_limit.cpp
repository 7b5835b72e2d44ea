/*
 * Bounds the per-box line limit at construction.
 */
#include "store/performance_limit.h"

#include <algorithm>
#include <cstddef>

namespace pm {

// 0 becomes 1, so a box keeps its top line.
PerformanceLimit::PerformanceLimit(int limit) : limit_(std::clamp(limit, 1, 14)) {}

}  // namespace pm
