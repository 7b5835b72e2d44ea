// The session's scratch editor: the selected report's bytes out, the edit back and re-priced.
#include "app/session.h"

#include <exception>

#include "store/cp437.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/reprice.h"
#include "store/twin_edit.h"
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
  const std::string file_name = Utf8Name(file.filename());
  std::size_t at = store_.registry.size();
  for (std::size_t i = 0; i < store_.registry.size(); ++i)
    if (SameNameIgnoringCase(Cp437ToUtf8(store_.registry[i]), file_name)) at = i;
  // An E report's file is its twin shortened, and the twin is what the join
  // and every new shortening read: the edit is made there too, with the
  // lines the shortening hid kept where they stand.
  const bool e_report = at < store_.registry.size() && store_.registry[at][0] == 'E';
  std::vector<std::string> before;
  const fs::path twin = e_report ? ReportPath(folder_, TwinName(store_.registry[at])) : fs::path();
  const bool twin_edited = e_report && FileExists(twin);
  if (twin_edited) before = ReadTextLines(file);
  {
    ReplaceFile out(file);
    out.Write(bytes);
    out.Commit();
  }
  // A re-pricing that fails leaves the file edited but not re-priced: the
  // twin and the sizes the join expects follow it as it is all the same.
  std::exception_ptr reprice_failure;
  try {
    RepriceReportFile(file, Path("Pacemark.TMP"));
  } catch (...) {
    reprice_failure = std::current_exception();
  }
  std::uint64_t twin_size = 0;
  if (twin_edited) twin_size = CarryEditIntoTwinFile(twin, before, file);
  // The join measures the files against their new sizes from now on.
  if (at < store_.written.size()) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec) store_.written[at].report = size;
    if (twin_edited) store_.written[at].twin = twin_size;
  }
  SetView(ReadLines(file));
  if (reprice_failure) std::rethrow_exception(reprice_failure);
}

}  // namespace pm
