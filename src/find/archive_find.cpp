#include "find/archive_find.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "find/day_find.h"
#include "store/archive.h"
#include "store/cp437.h"
#include "store/file_error.h"
#include "store/file_layer.h"
#include "store/files.h"
#include "store/os_file.h"
#include "store/utf8_path.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

using ArchiveSearch = std::function<void(const TextPieces& pieces, ArchiveFound& found)>;

// A file's bytes in pieces that end at a line's end, read into `buffer`
// (kept by the caller from file to file, grown only for a line longer than
// it): the pieces of a text that stay in the processor's cache while they
// are searched. Closes the file on every path.
class FilePieces {
 public:
  FilePieces(const fs::path& file, std::string& buffer) : path_(file), buffer_(buffer) {
    if (int e = Files().OpenRead(file, fd_)) ThrowFileError(e, file);
    if (buffer_.size() < kPiece) buffer_.resize(kPiece);
  }
  ~FilePieces() { Files().Close(fd_); }
  FilePieces(const FilePieces&) = delete;
  FilePieces& operator=(const FilePieces&) = delete;

  std::string_view Next() {
    // What was left past the last piece's line end moves to the front.
    std::memmove(buffer_.data(), buffer_.data() + given_, size_ - given_);
    size_ -= given_;
    given_ = 0;
    for (;;) {
      if (!ended_) {
        if (size_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
        std::size_t got = 0;
        if (int e = Files().Read(fd_, buffer_.data() + size_, buffer_.size() - size_, got)) ThrowFileError(e, path_);
        size_ += got;
        ended_ = got == 0;
      }
      const std::string_view held(buffer_.data(), size_);
      const std::size_t lf = held.rfind('\n');
      if (ended_ || (lf != std::string_view::npos && size_ == buffer_.size())) {
        given_ = ended_ || lf == std::string_view::npos ? size_ : lf + 1;
        return held.substr(0, given_);
      }
    }
  }

 private:
  static constexpr std::size_t kPiece = 256 * 1024;
  fs::path path_;
  std::string& buffer_;
  os::FileHandle fd_ = os::kNoFile;
  std::size_t size_ = 0, given_ = 0;
  bool ended_ = false;
};

// Runs `search` over the archives on a few threads and hands out what each
// gave in the archives' order, holding no more than `window` results.
void SearchArchives(const std::vector<ArchiveFile>& archives, const ArchiveSearch& search, const ArchiveTake& take) {
  const std::size_t n = archives.size();
  if (n == 0) return;
  // As many as a line search of many files uses by default, at most.
  const std::size_t workers = std::min<std::size_t>({os::UsableCores(), n, 12});
  const std::size_t window = 8 * workers;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<ArchiveFound>> slots(window);
  std::size_t next = 0, taken = 0;
  bool stop = false;
  // Each thread reads into a buffer of its own, kept from archive to
  // archive: mapping the files would have the threads wait on each other's
  // page faults.
  auto read = [&](std::size_t i, std::string& buffer) {
    ArchiveFound found;
    try {
      FilePieces file(archives[i].path, buffer);
      search([&file] { return file.Next(); }, found);
    } catch (const std::exception& e) {
      found = ArchiveFound{};
      found.failure = e.what();
    }
    return found;
  };
  auto work = [&] {
    std::string buffer;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= n || next < taken + window; });
      if (stop || next >= n) return;
      const std::size_t i = next++;
      lock.unlock();
      ArchiveFound found = read(i, buffer);
      lock.lock();
      slots[i % window] = std::move(found);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // Made before the threads, so that every path out joins those started.
  struct Joined {
    std::vector<std::thread>& threads;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~Joined() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } joined{threads, mutex, changed, stop};
  for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work);
  for (std::size_t i = 0; i < n; ++i) {
    ArchiveFound found;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return slots[i % window].has_value(); });
      found = std::move(*slots[i % window]);
      slots[i % window].reset();
      taken = i + 1;
    }
    changed.notify_all();
    take(i, found);
  }
}

}  // namespace

std::vector<ArchiveFile> ListArchives(const fs::path& folder) {
  // No archive saved yet: no folder, nothing to search.
  std::error_code missing;
  if (!fs::exists(fs::symlink_status(folder, missing))) return {};
  std::vector<fs::path> names;
  if (int e = Files().List(folder, names)) ThrowFileError(e, folder);
  struct Dated {
    fs::file_time_type time;
    ArchiveFile file;
  };
  std::vector<Dated> dated;
  for (const fs::path& name : names) {
    std::string cp437 = Utf8ToCp437(Utf8Name(name));
    if (!ArchiveNameOk(cp437) || Cp437ToUtf8(cp437) != Utf8Name(name)) continue;
    const fs::path path = folder / name;
    if (!FileExists(path)) continue;
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    dated.push_back({ec ? fs::file_time_type::min() : time, {path, std::move(cp437)}});
  }
  std::sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
    return a.time != b.time ? a.time > b.time : a.file.name < b.file.name;
  });
  std::vector<ArchiveFile> archives;
  archives.reserve(dated.size());
  for (Dated& d : dated) archives.push_back(std::move(d.file));
  return archives;
}

void FindInArchives(const std::vector<ArchiveFile>& archives, const TextFinder& finder, const ArchiveTake& take) {
  if (finder.empty() || !finder.CanMatchInLines()) return;
  SearchArchives(
      archives,
      [&finder](const TextPieces& pieces, ArchiveFound& found) {
        FindInReportText(pieces, found.registry, finder, [&](std::size_t report, int line, std::string_view text) {
          found.lines.push_back({report, line, std::string(text)});
        });
        // A report named again further on is one report: its lines go
        // together.
        std::stable_sort(found.lines.begin(), found.lines.end(),
                         [](const ArchiveLine& a, const ArchiveLine& b) { return a.report < b.report; });
      },
      take);
}

void WatchInArchives(const std::vector<ArchiveFile>& archives, const WatchMatcher& matcher, const ArchiveTake& take) {
  if (matcher.empty()) return;
  SearchArchives(
      archives,
      [&matcher](const TextPieces& pieces, ArchiveFound& found) {
        bool any = false;
        VisitReportText(pieces, found.registry, [&](std::size_t report, int line, std::string_view text) {
          if (!matcher.MayMatch(text)) return;
          matcher.Scan(text, [&](std::size_t, std::size_t) { any = true; });
          if (any) found.lines.push_back({report, line, std::string(text)});
          any = false;
        });
        std::stable_sort(found.lines.begin(), found.lines.end(),
                         [](const ArchiveLine& a, const ArchiveLine& b) { return a.report < b.report; });
      },
      take);
}

std::vector<std::string> ArchiveReportLines(const fs::path& archive, std::string_view report) {
  const MappedFile file(archive);
  std::vector<std::string> registry, lines;
  std::optional<std::size_t> wanted;
  VisitReportText(WholeText(file.bytes()), registry, [&](std::size_t r, int, std::string_view text) {
    if (!wanted && registry[r] == report) wanted = r;
    if (wanted == r) lines.emplace_back(text);
  });
  return lines;
}

}  // namespace pm
