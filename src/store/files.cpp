#include "store/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "store/file_error.h"
#include "store/os_file.h"

namespace pm {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kChunk = 64 * 1024;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// ------------------------------------------------------------------ InFile
InFile::InFile(const fs::path& path) : path_(path) {
  if (int e = os::OpenRead(path, fd_)) ThrowFileError(e);
}

InFile::~InFile() {
  if (fd_ != os::kNoFile) os::CloseFile(fd_);
}

std::size_t InFile::Read(void* buffer, std::size_t n) {
  std::size_t got = 0;
  if (int e = os::ReadSome(fd_, buffer, n, got)) ThrowFileError(e);
  return got;
}

void InFile::ReadExactly(void* buffer, std::size_t n) {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    std::size_t got = Read(p, n);
    if (got == 0) ThrowReadBeyondEnd();
    p += got;
    n -= got;
  }
}

// ------------------------------------------------------------------ OutFile
OutFile::OutFile(const fs::path& path, Mode mode) : OutFile(path, path, mode) {}

OutFile::OutFile(const fs::path& open_path, const fs::path& shown_path, Mode mode) : path_(shown_path) {
  if (int e = os::OpenWrite(open_path, mode == Mode::kAppend, fd_)) ThrowCreateError(shown_path, e);
  buffer_.reserve(kChunk);
}

OutFile::~OutFile() {
  if (fd_ != os::kNoFile) os::CloseFile(fd_);
}

void OutFile::Flush() {
  int e = os::WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  if (e) ThrowFileError(e);
}

void OutFile::Write(std::string_view bytes) {
  if (fd_ == os::kNoFile) ThrowFileError(EBADF);
  if (buffer_.size() + bytes.size() > kChunk) {
    Flush();
    if (bytes.size() >= kChunk) {  // a large block goes straight to the file
      if (int e = os::WriteAll(fd_, bytes.data(), bytes.size())) ThrowFileError(e);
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
  if (int e = os::SyncToDisk(fd_)) ThrowFileError(e);
}

void OutFile::Close() {
  if (fd_ == os::kNoFile) return;
  try {
    Flush();
  } catch (...) {
    os::CloseFile(fd_);
    fd_ = os::kNoFile;
    throw;
  }
  int e = os::CloseFile(fd_);
  fd_ = os::kNoFile;
  if (e) ThrowFileError(e);
}

// ------------------------------------------------------------------ ReplaceFile
namespace {
fs::path TempBeside(const fs::path& target) {
  static std::mt19937 rng(std::random_device{}());
  char tag[16];
  std::snprintf(tag, sizeof tag, ".%06x~", static_cast<unsigned>(rng() & 0xFFFFFF));
  fs::path p = target;
  p += tag;
  return p;
}
}  // namespace

ReplaceFile::ReplaceFile(const fs::path& target) : ReplaceFile(target, TempBeside(target), target) {}

ReplaceFile::ReplaceFile(const fs::path& target, const fs::path& temp) : ReplaceFile(target, temp, temp) {}

ReplaceFile::ReplaceFile(const fs::path& target, const fs::path& temp, const fs::path& shown)
    : OutFile(temp, shown), target_(target), temp_(temp) {}

ReplaceFile::~ReplaceFile() {
  if (!committed_) {
    if (fd_ != os::kNoFile) {
      os::CloseFile(fd_);
      fd_ = os::kNoFile;
    }
    os::RemoveFile(temp_);
  }
}

void ReplaceFile::Commit() {
  try {
    Sync();
    Close();
  } catch (...) {
    os::RemoveFile(temp_);
    committed_ = true;
    throw;
  }
  if (int e = os::RenameReplacing(temp_, target_)) {
    os::RemoveFile(temp_);
    committed_ = true;
    ThrowFileError(e);
  }
  committed_ = true;
}

// ------------------------------------------------------------------ LineReader
LineReader::LineReader(const fs::path& path) : file_(path) {}

bool LineReader::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  std::size_t got = file_.Read(buffer_.data() + old, kChunk);
  buffer_.resize(old + got);
  if (got == 0) eof_ = true;
  return got > 0;
}

bool LineReader::Next(std::string& line) {
  std::string_view view;
  const bool got = Next(view);
  line.assign(view);
  return got;
}

bool LineReader::Next(std::string_view& line) {
  if (ended_) return false;
  std::size_t searched = pos_;  // no LF before this offset
  for (;;) {
    const char* base = buffer_.data();
    const void* lf = std::memchr(base + searched, '\n', buffer_.size() - searched);
    if (lf) {
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
      const std::string_view segment(base + pos_, end - pos_);
      pos_ = end + 1;
      return Take(segment, false, line);
    }
    searched = buffer_.size() - pos_;  // Fill moves the unread bytes to the front
    if (!Fill()) {
      const std::string_view segment(buffer_.data() + pos_, buffer_.size() - pos_);
      pos_ = buffer_.size();
      return Take(segment, true, line);
    }
  }
}

bool LineReader::Take(std::string_view segment, bool at_end, std::string_view& line) {
  if (at_end) ended_ = true;
  // Most lines are bytes and CR LF: the line is the bytes as they stand.
  const std::size_t body = segment.empty() ? 0 : segment.size() - 1;
  if (std::memchr(segment.data(), 0x1A, segment.size()) == nullptr &&
      std::memchr(segment.data(), '\r', body) == nullptr) {
    if (at_end && segment.empty()) return false;
    line = segment.substr(0, segment.size() - (!segment.empty() && segment.back() == '\r'));
    return true;
  }
  line_.clear();
  bool any = false;       // something of this line was read besides its LF
  bool skipping = false;  // after 0x1A: drop the rest of the line
  for (char c : segment) {
    if (c == 0x1A && !skipping) {
      if (!any) {  // a 0x1A at the start of a line ends the text
        ended_ = true;
        return false;
      }
      skipping = true;
      continue;
    }
    any = true;
    if (skipping || c == '\r') continue;  // CR LF ends at the LF; a lone CR is dropped
    line_.push_back(c);
  }
  if (at_end && !any) return false;
  line = line_;
  return true;
}

// ------------------------------------------------------------------ helpers
bool FileExists(const fs::path& path) { return os::IsRegularFile(path); }

void DeleteIfExists(const fs::path& path) {
  int e = os::RemoveFile(path);
  if (e != 0 && e != ENOENT) ThrowFileError(e);
}

void RenameFile(const fs::path& from, const fs::path& to) {
  if (int e = os::RenameReplacing(from, to)) ThrowFileError(e);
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
    std::string_view part = relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    start = slash == std::string_view::npos ? relative.size() + 1 : slash + 1;
    if (part.empty()) continue;
    fs::path exact = result / std::string(part);
    std::error_code ec;
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) {
      result = exact;
      continue;
    }
    fs::path found;
    for (fs::directory_iterator it(result, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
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
