#include "store/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "store/file_error.h"
#include "store/file_layer.h"
#include "store/os_file.h"
#include "store/utf8_path.h"

namespace pm {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kChunk = 64 * 1024;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// ------------------------------------------------------------------ MappedFile

MappedFile::MappedFile(const fs::path& path) : path_(path) {
  os::FileHandle fd = os::kNoFile;
  if (int e = Files().OpenRead(path, fd)) ThrowFileError(e, path);
  if (Files().MapForRead(fd, view_) == 0) {
    Files().Close(fd);  // the view keeps the bytes
    return;
  }
  view_ = {};
  try {
    std::size_t got = 0;
    do {
      const std::size_t at = copy_.size();
      copy_.resize(at + kChunk);
      got = 0;
      const int e = Files().Read(fd, copy_.data() + at, kChunk, got);
      copy_.resize(at + got);
      if (e) ThrowFileError(e, path);
    } while (got != 0);
  } catch (...) {
    Files().Close(fd);
    throw;
  }
  Files().Close(fd);
  view_ = {copy_.data(), copy_.size()};
}

void MappedFile::Forget(std::string_view part) const {
  if (mapped()) os::ForgetMappedPages(part.data(), part.size());
}

MappedFile::~MappedFile() {
  if (mapped()) Files().Unmap(view_);
}

// ------------------------------------------------------------------ InFile
InFile::InFile(const fs::path& path) : path_(path) {
  if (int e = Files().OpenRead(path, fd_)) ThrowFileError(e, path);
}

InFile::~InFile() {
  if (fd_ != os::kNoFile) Files().Close(fd_);
}

std::size_t InFile::Read(void* buffer, std::size_t n) {
  std::size_t got = 0;
  if (int e = Files().Read(fd_, buffer, n, got)) ThrowFileError(e, path_);
  return got;
}

std::size_t InFile::ReadAt(void* buffer, std::size_t n, std::uint64_t offset) {
  std::size_t got = 0;
  if (int e = Files().ReadAt(fd_, buffer, n, offset, got)) ThrowFileError(e, path_);
  return got;
}

void InFile::ReadExactly(void* buffer, std::size_t n) {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    std::size_t got = Read(p, n);
    if (got == 0) ThrowReadBeyondEnd(path_);
    p += got;
    n -= got;
  }
}

// ------------------------------------------------------------------ OutFile
OutFile::OutFile(const fs::path& path, Mode mode) : OutFile(path, path, mode) {}

OutFile::OutFile(const fs::path& open_path, const fs::path& shown_path, Mode mode) : path_(shown_path) {
  const os::WriteOpen how = mode == Mode::kAppend ? os::WriteOpen::kAppend : os::WriteOpen::kReplace;
  if (int e = Files().OpenWrite(open_path, how, fd_)) ThrowCreateError(shown_path, e);
  buffer_.reserve(kChunk);
}

OutFile::OutFile(NotOpened, const fs::path& shown_path) : path_(shown_path) { buffer_.reserve(kChunk); }

OutFile::~OutFile() {
  if (fd_ != os::kNoFile) Files().Close(fd_);
}

void OutFile::WriteOut(const char* data, std::size_t n) {
  if (int e = Files().Write(fd_, data, n)) ThrowFileError(e, path_);
}

void OutFile::Flush() {
  int e = buffer_.empty() ? 0 : Files().Write(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  if (e) ThrowFileError(e, path_);
}

void OutFile::Write(std::string_view bytes) {
  if (fd_ == os::kNoFile) ThrowFileError(EBADF, path_);
  if (buffer_.size() + bytes.size() > kChunk) {
    Flush();
    // A long piece goes out as it is: no second copy of it in the buffer.
    if (bytes.size() >= kChunk) {
      WriteOut(bytes.data(), bytes.size());
      return;
    }
  }
  buffer_.append(bytes);
}

void OutFile::WriteLine(std::string_view line) {
  Write(line);
  Write(std::string_view("\r\n", 2));
}

void OutFile::Sync() {
  Flush();
  if (int e = Files().Sync(fd_)) ThrowFileError(e, path_);
}

std::optional<os::FileIdentity> OutFile::Identity() const {
  os::FileIdentity id;
  if (fd_ == os::kNoFile || os::IdentityOf(fd_, id) != 0) return std::nullopt;
  return id;
}

void OutFile::Close() {
  if (fd_ == os::kNoFile) return;
  try {
    Flush();
  } catch (...) {
    Files().Close(fd_);
    fd_ = os::kNoFile;
    throw;
  }
  int e = Files().Close(fd_);
  fd_ = os::kNoFile;
  if (e) ThrowFileError(e, path_);
}

// ------------------------------------------------------------------ ReplaceFile
namespace {
// A temporary name beside the target: "NAME.xxxxxx~", six hexadecimal digits.
fs::path TempBeside(const fs::path& target) {
  static std::mt19937 rng(std::random_device{}());
  char tag[16];
  std::snprintf(tag, sizeof tag, ".%06x~", static_cast<unsigned>(rng() & 0xFFFFFF));
  fs::path p = target;
  p += tag;
  return p;
}

// A rename replaces even a read-only file; the user marked it so to keep it.
void RefuseReadOnly(const fs::path& target) {
  if (os::IsReadOnlyFile(target)) ThrowFileError(EACCES, target);
}
}  // namespace

ReplaceFile::ReplaceFile(const fs::path& target) : OutFile(NotOpened{}, target), target_(target) {
  RefuseReadOnly(target);
  // Made only by this call, as mkstemp makes its files: a name that is taken
  // (by anything, a link included) is passed over, never opened.
  int e = EEXIST;
  for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
    temp_ = TempBeside(target);
    e = Files().OpenWrite(temp_, os::WriteOpen::kCreateNew, fd_);
  }
  if (e) ThrowCreateError(target, e);
  KeepTargetMode();
}

ReplaceFile::ReplaceFile(const fs::path& target, const fs::path& temp)
    : OutFile(NotOpened{}, temp), target_(target), temp_(temp) {
  RefuseReadOnly(target);
  // A named work file is ours alone: whatever holds its name goes first, so
  // the new file is made by this call and nothing is written through.
  if (int e = Files().Remove(temp); e != 0 && e != ENOENT) ThrowCreateError(temp, e);
  if (int e = Files().OpenWrite(temp, os::WriteOpen::kCreateNew, fd_)) ThrowCreateError(temp, e);
  KeepTargetMode();
}

void ReplaceFile::KeepTargetMode() {
  // The permissions the user gave the file outlast its rewrite.
  if (int e = Files().KeepMode(target_, fd_)) {
    Files().Close(fd_);
    fd_ = os::kNoFile;
    Files().Remove(temp_);
    ThrowFileError(e, target_);
  }
}

ReplaceFile::~ReplaceFile() {
  if (!committed_) {
    if (fd_ != os::kNoFile) {
      Files().Close(fd_);
      fd_ = os::kNoFile;
    }
    if (!temp_.empty()) Files().Remove(temp_);
  }
}

void ReplaceFile::Commit() {
  try {
    Sync();
    Close();
  } catch (...) {
    Files().Remove(temp_);
    committed_ = true;
    throw;
  }
  if (int e = Files().Rename(temp_, target_)) {
    Files().Remove(temp_);
    committed_ = true;
    ThrowFileError(e, target_);
  }
  committed_ = true;
  // The new name reaches the disk before the caller deletes anything that
  // the new file replaces (a join's report files).
  if (int e = Files().SyncFolder(target_.parent_path())) ThrowFileError(e, target_.parent_path());
}

void ReplaceFile::CommitUnsynced() {
  try {
    Close();
  } catch (...) {
    Files().Remove(temp_);
    committed_ = true;
    throw;
  }
  committed_ = true;
  if (int e = Files().Rename(temp_, target_)) {
    Files().Remove(temp_);
    ThrowFileError(e, target_);
  }
}

// ------------------------------------------------------------------ LineReader
LineReader::LineReader(const fs::path& path) : file_(std::in_place, path), buffer_(new char[kChunk]) {}

LineReader::LineReader(ByteSource& source) : source_(&source), buffer_(new char[kChunk]) {}

bool LineReader::Fill() {
  if (eof_) return false;
  pos_ = 0;
  end_ = source_ ? source_->Read(buffer_.get(), kChunk) : file_->Read(buffer_.get(), kChunk);
  offset_ += end_;
  if (end_ == 0) eof_ = true;
  return end_ > 0;
}

// A long line that goes on past the chunk: its length is read ahead (the
// bytes up to the next LF, an upper bound of what is kept), so the line is
// allocated once more instead of doubling through copies.
void LineReader::ReserveRestOfLine(std::string& line) {
  if (!file_) return;  // a source cannot be read ahead: the line grows as it comes
  std::uint64_t ahead = 0;
  char probe[kChunk];
  for (;;) {
    std::size_t got = file_->ReadAt(probe, sizeof probe, offset_ + ahead);
    if (got == 0) break;
    const void* lf = std::memchr(probe, '\n', got);
    if (lf) {
      ahead += static_cast<std::size_t>(static_cast<const char*>(lf) - probe);
      break;
    }
    ahead += got;
  }
  line.reserve(line.size() + (end_ - pos_) + static_cast<std::size_t>(ahead));
}

bool LineReader::Advance(std::string* line) {
  if (line) line->clear();
  if (ended_) return false;
  bool any = false;       // something of this line was read (a byte or its end)
  bool skipping = false;  // after 0x1A: drop the rest of the line
  bool measured = false;
  for (;;) {
    if (pos_ >= end_ && !Fill()) {
      ended_ = true;
      return any;
    }
    const char* data = buffer_.get();
    // The bytes up to the line's end (or the chunk's) with nothing to drop
    // go over in one piece.
    std::size_t run = pos_;
    while (run < end_ && data[run] != '\n' && data[run] != '\r' && data[run] != 0x1A) ++run;
    // Only a line already a chunk long is measured: the look-ahead would
    // double the reading of ordinary lines that cross a chunk's end.
    if (line && run == end_ && !skipping && !measured && !eof_ && line->size() + (run - pos_) >= kChunk) {
      measured = true;
      ReserveRestOfLine(*line);
    }
    if (run > pos_) {
      any = true;
      if (line && !skipping) line->append(data + pos_, run - pos_);
      pos_ = run;
      continue;
    }
    const char c = data[pos_++];
    if (c == '\n') return true;
    if (c == 0x1A && !skipping) {
      if (!any) {  // a 0x1A at the start of a line ends the text
        ended_ = true;
        return false;
      }
      skipping = true;
      continue;
    }
    any = true;  // a CR (dropped; CR LF ends at the LF) or a skipped 0x1A
  }
}

void LineReader::SkipLinesWithout(char a, char b) {
  if (ended_ || (pos_ >= end_ && !Fill())) return;
  const char* data = buffer_.get();
  std::size_t hit = end_;
  for (char c : {a, b, '\x1A'}) {
    if (const void* at = std::memchr(data + pos_, c, hit - pos_))
      hit = static_cast<std::size_t>(static_cast<const char*>(at) - data);
  }
  // Back to the start of the line that holds it, or of the line the chunk
  // cuts short.
  std::size_t start = hit;
  while (start > pos_ && data[start - 1] != '\n') --start;
  pos_ = start;
}

bool LineReader::Next(std::string_view& line) {
  // Most lines lie whole in the chunk as their bytes and CR LF: the line is
  // those bytes as they stand. Any other goes the long way.
  if (!ended_ && pos_ < end_) {
    const char* data = buffer_.get() + pos_;
    const void* lf = std::memchr(data, '\n', end_ - pos_);
    if (lf) {
      const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
      const std::size_t body = n == 0 ? 0 : n - 1;
      if (std::memchr(data, 0x1A, n) == nullptr && std::memchr(data, '\r', body) == nullptr) {
        pos_ += n + 1;
        line = std::string_view(data, n - (n > 0 && data[n - 1] == '\r'));
        return true;
      }
    }
  }
  const bool got = Advance(&line_);
  line = line_;
  return got;
}

// ------------------------------------------------------------------ helpers
bool FileExists(const fs::path& path) { return os::IsRegularFile(path); }

void DeleteIfExists(const fs::path& path) {
  int e = Files().Remove(path);
  if (e != 0 && e != ENOENT) ThrowFileError(e, path);
}

void RenameFile(const fs::path& from, const fs::path& to) {
  if (int e = Files().Rename(from, to)) ThrowFileError(e, to);
}

bool IsWorkFileName(std::string_view name) {
  for (const char* work : {"Pacemark.TMP", "Pacemark.PRN", "Pacemark.PCL"})
    if (SameNameIgnoringCase(name, work)) return true;
  return false;
}

bool IsOwnTemporaryName(std::string_view name) {
  if (IsWorkFileName(name)) return true;
  constexpr std::string_view kReprice = ".reprice~";
  if (name.size() > kReprice.size() + 1 && name[0] == '.' && name.substr(name.size() - kReprice.size()) == kReprice)
    return true;
  // What TempBeside() makes: a name, ".", six lowercase hexadecimal digits, "~".
  constexpr std::size_t kTag = 8;
  if (name.size() <= kTag || name.back() != '~' || name[name.size() - kTag] != '.') return false;
  for (std::size_t i = name.size() - kTag + 1; i < name.size() - 1; ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  return true;
}

void RemoveOwnTemporaryFiles(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;  // nothing of ours can be in it
  std::vector<fs::path> names;
  if (int e = Files().List(folder, names)) ThrowFileError(e, folder);
  for (const fs::path& name : names)
    if (IsOwnTemporaryName(Utf8Name(name))) DeleteIfExists(folder / name);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

fs::path ResolveName(const fs::path& dir, std::string_view relative) {
  fs::path result = dir;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t slash = relative.find('/', start);
    std::string_view part =
        relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    start = slash == std::string_view::npos ? relative.size() + 1 : slash + 1;
    if (part.empty()) continue;
    fs::path exact = result / PathFromUtf8(part);
    if (fs::path stored = os::StoredName(exact); !stored.empty()) {
      result /= stored;
      continue;
    }
    std::error_code ec;
    fs::path found;
    for (fs::directory_iterator it(result, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = Utf8Name(it->path().filename());
      if (SameNameIgnoringCase(name, part)) {
        found = it->path();
        break;
      }
    }
    result = found.empty() ? exact : found;
  }
  return result;
}

}  // namespace pm
