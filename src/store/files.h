// Files with RAII and the user's error texts. Every failure throws FileError;
// every file is closed on every path (destructors close without throwing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/os_file.h"

namespace pm {

// A file opened for reading bytes.
class InFile {
 public:
  explicit InFile(const std::filesystem::path& path);  // FileError when it cannot be opened
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Reads up to n bytes; returns the count, 0 only at the end of the file.
  std::size_t Read(void* buffer, std::size_t n);
  // Reads exactly n bytes or throws "Read beyond end of file".
  void ReadExactly(void* buffer, std::size_t n);
  // Reads up to n bytes at `offset` without moving the file position; 0 at
  // the end, and also where the file cannot be read so (a pipe).
  std::size_t ReadAt(void* buffer, std::size_t n, std::uint64_t offset);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::intptr_t fd_ = -1;  // os::FileHandle
};

// The whole of a file's bytes for reading, without copying them: mapped where
// the system can map the file, read into memory where it cannot (a pipe). The
// bytes are those the file held when it was opened; they stay valid for the
// object's life.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path);  // FileError when it cannot be opened or read
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const { return {view_.data, view_.size}; }
  bool mapped() const { return copy_.empty() && view_.data != nullptr; }
  // `part` of bytes() is read and not wanted again soon: a mapped file's
  // pages of it may leave memory, from the thread that read them, so
  // unmapping the file at the end is shorter. The bytes stay readable.
  void Forget(std::string_view part) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  os::MappedBytes view_;
  std::string copy_;  // the bytes of a file that could not be mapped
};

// Bytes handed out in order, as a file gives them: for a reader of text made
// on the way (the decoded data file) rather than read from a file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes; 0 only at the end. Throws FileError.
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
};

// A file created (or truncated) for writing bytes, buffered.
class OutFile {
 public:
  enum class Mode { kReplace, kAppend };  // kAppend keeps what the file holds
  // "Cannot create file ..." on failure.
  explicit OutFile(const std::filesystem::path& path, Mode mode = Mode::kReplace);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  void Write(std::string_view bytes);
  void Write(const void* data, std::size_t n) { Write(std::string_view(static_cast<const char*>(data), n)); }
  // Text-file convention: the bytes unchanged, then CR LF.
  void WriteLine(std::string_view line);
  // Flushes and closes; throws when the data did not reach the file.
  void Close();
  // Flushes and forces the data to the disk before a rename makes it the
  // only copy; throws on failure.
  void Sync();
  const std::filesystem::path& path() const { return path_; }
  // The identity of the file being written (nullopt once it is closed, or
  // where it cannot be told).
  std::optional<os::FileIdentity> Identity() const;

 protected:
  OutFile(const std::filesystem::path& open_path, const std::filesystem::path& shown_path, Mode mode = Mode::kReplace);
  struct NotOpened {};
  OutFile(NotOpened, const std::filesystem::path& shown_path);  // the subclass opens fd_
  void Flush();
  void WriteOut(const char* data, std::size_t n);  // straight to the file
  std::filesystem::path path_;
  std::intptr_t fd_ = -1;  // os::FileHandle
  std::string buffer_;
};

// Replaces a file that holds user data without ever leaving it half written:
// the bytes go to a temporary file beside the target, made new by this call
// (never an existing name, never through a link), which Commit() syncs and
// renames over the target, then syncs the folder so the new name is on the
// disk before anything it replaces is deleted. The new file keeps the
// target's permission bits. Destroyed without Commit(), it removes the
// temporary file and leaves the target as it was. A target that is read-only
// (no write permission for anybody, or none for us) is refused with the
// file error before anything is written: a rename would replace it anyway.
class ReplaceFile : public OutFile {
 public:
  explicit ReplaceFile(const std::filesystem::path& target);
  // The same through a named work file (as the scratch editor's
  // "Pacemark.TMP"); errors name that file.
  ReplaceFile(const std::filesystem::path& target, const std::filesystem::path& temp);
  ~ReplaceFile();
  void Commit();
  // The same without waiting for the disk, for output that can be made
  // again (a PCL stream of a big print file, where the syncs would cost
  // more than the writing): a failure or a kill still keeps the old file
  // whole; only a power cut may lose the new bytes.
  void CommitUnsynced();
  const std::filesystem::path& target() const { return target_; }

 private:
  void KeepTargetMode();
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
};

// Reads a text file line by line after the house conventions: a line ends at
// LF or CR LF, a CR not followed by LF is dropped, 0x1A ends its line (the rest
// up to LF is skipped) and a 0x1A at the start of a line ends the file. Lines
// have no length limit; the reader streams in fixed chunks and holds no more
// of a line than the one copy it hands out (a line longer than a chunk is
// measured ahead, so `line` grows once to its size).
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& path);
  // The lines of the bytes `source` gives; it must outlive the reader.
  explicit LineReader(ByteSource& source);
  // Next line into `line` (without its end); false at the end of the text.
  bool Next(std::string& line) { return Advance(&line); }
  // The same without a copy where the line lies whole in the chunk: `line`
  // views the reader's buffer and stays valid until the next call.
  bool Next(std::string_view& line);
  // Passes over the next line without keeping it; false at the end.
  bool Skip() { return Advance(nullptr); }
  // Passes over the whole lines, from a line's start, that hold neither byte
  // (nor 0x1A, which may end the text), without reading them one by one;
  // it stops at the first line that may, or before a line that goes on past
  // the chunk. The next line read is the first one not passed over.
  void SkipLinesWithout(char a, char b);
  // Where the next line starts: the count of bytes read from the file (or
  // source) and passed over so far.
  std::uint64_t position() const { return offset_ - (end_ - pos_); }

 private:
  bool Advance(std::string* line);
  bool Fill();
  void ReserveRestOfLine(std::string& line);
  std::optional<InFile> file_;
  ByteSource* source_ = nullptr;  // in place of the file
  // One chunk, left uninitialised: a reader per small file would otherwise
  // clear far more than it reads.
  std::unique_ptr<char[]> buffer_;
  std::string line_;  // a line the view could not take from the chunk
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t offset_ = 0;  // of the file, just past the chunk in the buffer
  bool eof_ = false;
  bool ended_ = false;
};

// The program's work files "Pacemark.TMP", "Pacemark.PRN" and "Pacemark.PCL",
// any case: it overwrites and deletes them as it likes.
bool IsWorkFileName(std::string_view file_name);
// The temporary files that our own writers leave only when killed in the
// middle: "NAME.xxxxxx~" beside a replaced file (six hexadecimal digits),
// ".NAME.reprice~" of a re-pricing, and the work files "Pacemark.TMP",
// "Pacemark.PRN" and "Pacemark.PCL".
bool IsOwnTemporaryName(std::string_view file_name);
// Removes such files from `folder` (not below it; no folder, nothing to
// do); other names are never touched. Throws FileError when one cannot be
// removed.
void RemoveOwnTemporaryFiles(const std::filesystem::path& folder);

// Copies every line of `file` to `out`, each ended by CR LF, passed through
// `transform` (a function of std::string_view giving the line to write).
template <typename Transform>
void AppendLines(OutFile& out, const std::filesystem::path& file, Transform&& transform) {
  LineReader in(file);
  std::string line;
  while (in.Next(line)) out.WriteLine(transform(line));
}
inline void AppendLines(OutFile& out, const std::filesystem::path& file) {
  AppendLines(out, file, [](std::string_view line) { return line; });
}

bool FileExists(const std::filesystem::path& path);  // a regular file (or a link to one)
// Deletes the file if it exists; FileError when it exists but cannot be removed.
void DeleteIfExists(const std::filesystem::path& path);
// Renames, replacing the target; FileError on failure.
void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// File names of the working folder are compared without regard to case. The
// path of `relative` (components separated by '/') under `dir`: for each
// component the exact name when it exists, else an existing entry whose name
// matches ignoring ASCII case, else the name as given.
std::filesystem::path ResolveName(const std::filesystem::path& dir, std::string_view relative);

// ASCII case-insensitive equality, as the file names are compared.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace pm
