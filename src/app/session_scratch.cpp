// The session's scratch editor: the selected report's bytes out, the edit back and re-priced.
#include "app/session.h"

#include "store/cp437.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/reprice.h"
#include "store/utf8_path.h"

namespace pm {
namespace fs = std::filesystem;

// ------------------------------------------------------------------ scratch editor

std::string Session::ScratchLoad(fs::path& file_out) const {
  if (selected_ < 0 || selected_ >= static_cast<int>(items_.size()) ||
      items_[static_cast<std::size_t>(selected_)].name.empty())
    throw FileError("Select a report in the list first.");
  file_out = ReportPath(folder_, items_[static_cast<std::size_t>(selected_)].name);
  InFile in(file_out);
  std::string bytes;
  char buffer[16384];
  for (std::size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

void Session::ScratchCommit(const fs::path& file, const std::string& bytes) {
  SettleReportFiles();
  {
    ReplaceFile out(file);
    out.Write(bytes);
    out.Commit();
  }
  RepriceReportFile(file, Path("Pacemark.TMP"));
  // The join measures the file against its new size from now on.
  const std::string file_name = Utf8Name(file.filename());
  for (std::size_t i = 0; i < store_.registry.size() && i < store_.written.size(); ++i) {
    std::error_code ec;
    if (SameNameIgnoringCase(Cp437ToUtf8(store_.registry[i]), file_name)) {
      const std::uintmax_t size = fs::file_size(file, ec);
      if (!ec) store_.written[i].report = size;
    }
  }
  SetView(ReadLines(file));
}

}  // namespace pm
