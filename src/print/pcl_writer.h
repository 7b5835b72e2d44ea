// The PCL 5 page writer.
#pragma once
#include <filesystem>

namespace pm {

// Writes the PCL stream of print file `prn` to `pcl` in layout G, H, I or J
// (I as J); any other letter writes nothing. Throws FileError.
void PclPrintFile(const std::filesystem::path& prn, const std::filesystem::path& pcl, char layout, bool legal,
                  bool duplex);

}  // namespace pm
