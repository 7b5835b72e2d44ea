// The POSIX pacemark-cli has no printing library of its own: its backend is
// the printing helper, a child process started for the job and spoken to
// over a socket pair as cli/helper_protocol.h says. The layout stays here;
// the helper lists, spools and draws.
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/helper_protocol.h"
#include "cli/print_backend.h"
#include "platform/profile.h"
#include "store/file_error.h"

extern char** environ;

namespace pm::cli {

namespace {

namespace fs = std::filesystem;

// Where the helpers are, relative to the program's folder: as installed
// (bin/ and libexec/pacemark/ side by side), then beside the program (the
// build tree).
const char* const kHelperFolders[] = {PACEMARK_HELPER_DIR, "."};

// How long a helper has to greet before it is taken for a foreign program.
constexpr int kGreetingTimeoutMs = 30000;

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string WrongHelper(const fs::path& helper, const std::string& why) {
  return "The printing helper " + Quoted(helper) + " does not speak protocol " + std::to_string(kHelperProtocol) +
         " (" + why + ").";
}

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The helper of that kind: the first place that has it, or PrinterError
// naming every place looked at.
fs::path FindHelper(BackendKind kind) {
  const char* name = kind == BackendKind::kRaw ? "pacemark-print-raw" : "pacemark-print-qt";
  // Only the folder the running program is in: a path the system does not
  // give (no /proc) would make the helper whatever lies in the current
  // folder under that name.
  const fs::path program = ProgramPath();
  if (program.empty() || !program.is_absolute())
    throw PrinterError(std::string("The printing helper cannot be found: the system does not say where pacemark-cli ") +
                       "itself is (is /proc mounted?), and no helper is run from anywhere else.");
  const fs::path folder = program.parent_path();
  std::vector<fs::path> looked;
  for (const char* sub : kHelperFolders) {
    const fs::path helper = (folder / sub / name).lexically_normal();
    if (!looked.empty() && looked.back() == helper) continue;
    looked.push_back(helper);
    if (::access(helper.c_str(), X_OK) == 0) return helper;
  }
  std::string where;
  for (std::size_t i = 0; i < looked.size(); ++i) where += (i == 0 ? "" : " or ") + Quoted(looked[i]);
  throw PrinterError("The printing helper is missing: there is none at " + where +
                     " (pacemark-cli needs one of protocol " + std::to_string(kHelperProtocol) + ").");
}

// One helper process and the socket to it. Streamed requests gather in a
// buffer that goes out before the next answered one.
class HelperConnection {
 public:
  explicit HelperConnection(BackendKind kind) : path_(FindHelper(kind)) {
    // Never this program again under another name: a copy of it would
    // take the request for a command line of its own.
    if (SameFile(path_, ProgramPath())) throw PrinterError(WrongHelper(path_, "it is pacemark-cli itself"));
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      throw PrinterError("The printing helper cannot be started: " + std::string(std::strerror(errno)) + ".");
    fd_ = pair[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    // Standard error reaches the user only from a helper that took the
    // contract: a foreign program's usage text must not stand beside the
    // one message that says what is wrong.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, kHelperStderrFd);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, kHelperStderrVariable, std::strlen(kHelperStderrVariable)) != 0) env_strings.push_back(*e);
    env_strings.push_back(std::string(kHelperStderrVariable) + "=" + std::to_string(kHelperStderrFd));
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string version = std::to_string(kHelperProtocol);
    std::string program = path_.string(), flag = "--protocol";
    std::string version_arg = version;
    char* argv[] = {program.data(), flag.data(), version_arg.data(), nullptr};
    const int spawned = ::posix_spawn(&pid_, path_.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(fd_);
      throw PrinterError("The printing helper " + Quoted(path_) + " cannot be run: " + std::strerror(spawned) + ".");
    }
    const std::vector<std::string> hello = ReadAnswer(kGreetingTimeoutMs);
    const char* kind_name = kind == BackendKind::kRaw ? "raw" : "driver";
    if (hello.size() < 3 || hello[0] != kHelperGreeting || hello[1] != version || hello[2] != kind_name) {
      const int status = Reap(/*end_it=*/true);
      std::string why;
      if (hello.size() >= 3 && hello[0] == kHelperGreeting && hello[1] == version)
        why = "it prints " + hello[2] + " jobs, not " + kind_name + " ones";
      else if (hello.size() >= 2 && hello[0] == kHelperGreeting)
        why = "it speaks protocol " + hello[1];
      else if (!hello.empty())
        why = "it greeted with \"" + hello[0] + "\"";
      else if (status >= 0)
        why = "it ended with status " + std::to_string(status) + " and no greeting";
      else
        why = "it gave no greeting";
      throw PrinterError(WrongHelper(path_, why));
    }
  }
  HelperConnection(const HelperConnection&) = delete;
  HelperConnection& operator=(const HelperConnection&) = delete;

  ~HelperConnection() {
    try {
      Flush();
    } catch (const std::exception&) {
      // a helper gone already has nothing more to do
    }
    Reap();
  }

  void Stream(const std::vector<std::string_view>& fields) {
    out_ += EncodeFields(fields);
    if (out_.size() >= 1 << 16) Flush();
  }

  // Sends the request and returns the answer's fields after "ok"; a failure
  // comes back as the error the helper met.
  std::vector<std::string> Ask(const std::vector<std::string_view>& fields) {
    Stream(fields);
    Flush();
    std::vector<std::string> answer = ReadAnswer(-1);
    if (answer.empty()) throw PrinterError("The printing helper " + Quoted(path_) + " ended in the middle of a job.");
    if (answer[0] == "ok") {
      answer.erase(answer.begin());
      return answer;
    }
    const std::string kind = answer.size() > 1 ? answer[1] : "";
    const std::string message = answer.size() > 2 ? answer[2] : "The printing helper failed.";
    if (kind == "spool") throw SpoolError(message);
    if (kind == "file") throw FileError(message);
    throw PrinterError(message);
  }

  // Which of this connection's canvases the helper draws on now.
  const void* active_canvas = nullptr;

 private:
  void Flush() {
    std::size_t sent = 0;
    while (sent < out_.size()) {
      const ssize_t n = ::send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        out_.clear();
        throw PrinterError("The printing helper " + Quoted(path_) + " ended in the middle of a job.");
      }
      sent += static_cast<std::size_t>(n);
    }
    out_.clear();
  }

  // One line's fields; none at the end of the stream or after the timeout.
  std::vector<std::string> ReadAnswer(int timeout_ms) {
    for (;;) {
      const std::size_t end = in_.find('\n');
      if (end != std::string::npos) {
        std::vector<std::string> fields = DecodeFields(std::string_view(in_).substr(0, end));
        in_.erase(0, end + 1);
        return fields;
      }
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return {};
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return {};
      in_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Ends the talk and waits for the helper; its exit status, -1 when it did
  // not exit by itself. `end_it`: a program that is no helper of ours is
  // ended rather than waited for.
  int Reap(bool end_it = false) {
    if (pid_ < 0) return -1;
    ::close(fd_);  // the end of the requests: a helper stops there
    int status = 0;
    // A program that closed its end is ending: a moment for it to do so.
    for (int tries = 0; end_it && tries < 20; ++tries) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(10000);
    }
    if (end_it) ::kill(pid_, SIGKILL);
    pid_t done;
    while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path path_;
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string out_, in_;
};

// A double as text that reads back to the same double.
std::string Exact(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

int Number(const std::vector<std::string>& answer, std::size_t i) {
  return i < answer.size() ? std::atoi(answer[i].c_str()) : 0;
}

// A canvas in the helper: the driver printer's, or a PDF file.
class RemoteCanvas : public Canvas {
 public:
  RemoteCanvas(HelperConnection& helper, std::vector<std::string> target)
      : helper_(helper), target_(std::move(target)) {}
  ~RemoteCanvas() override {
    if (helper_.active_canvas == this) helper_.active_canvas = nullptr;
  }
  void SetOrientation(Orientation o) override {
    Forget();
    Ask({"orientation", o == Orientation::Landscape ? "landscape" : "portrait"});
  }
  // The layout asks for the size on every page; asked once, it is kept until
  // something that changes it, so the drawing streams without a stop.
  int PrintableWidth() override { return Size()[0]; }
  int PrintableHeight() override { return Size()[1]; }
  int Resolution() override { return Size()[2]; }
  // The printer or the output changed: the size is asked again.
  void Forget() { size_.clear(); }
  void BeginDoc() override { Ask({"begin"}); }
  void SetFont(const std::string& name, int points, bool bold) override {
    Use();
    const std::string size = std::to_string(points);
    helper_.Stream({"font", name, size, bold ? "1" : "0"});
  }
  void TextOut(int x, int y, std::string_view text) override {
    Use();
    const std::string xs = std::to_string(x), ys = std::to_string(y);
    helper_.Stream({"text", xs, ys, text});
  }
  void NewPage() override {
    Use();
    helper_.Stream({"page"});
  }
  void EndDoc() override { Ask({"end"}); }
  void Abort() override {
    try {
      Ask({"abort"});
    } catch (const std::exception&) {
      // a failed job is being ended already
    }
  }
  void SetJobName(const std::string& utf8) override { Ask({"job-name", utf8}); }
  int LastJobId() override { return Number(Ask({"job-id"}), 0); }
  JobFate LastJobFate() override {
    const std::vector<std::string> answer = Ask({"job-id"});
    return answer.size() > 1 && answer[1] == "queued" ? JobFate::kQueued : JobFate::kPrinted;
  }

 private:
  void Use() {
    if (helper_.active_canvas == this) return;
    std::vector<std::string_view> request{"canvas"};
    for (const auto& t : target_) request.push_back(t);
    helper_.Ask(request);
    helper_.active_canvas = this;
  }
  std::vector<std::string> Ask(const std::vector<std::string_view>& fields) {
    Use();
    return helper_.Ask(fields);
  }
  const std::vector<int>& Size() {
    if (size_.empty()) {
      const std::vector<std::string> answer = Ask({"size"});
      size_ = {Number(answer, 0), Number(answer, 1), Number(answer, 2)};
    }
    return size_;
  }

  HelperConnection& helper_;
  std::vector<std::string> target_;
  std::vector<int> size_;  // width, height, resolution; empty until asked
};

class HelperBackend : public PrintBackend, private Printers, private RawSpooler {
 public:
  explicit HelperBackend(BackendKind kind) : helper_(kind) {}
  Printers& printers() override { return *this; }
  RawSpooler& spooler() override { return *this; }
  void SetDriverOutput(const fs::path& file) override {
    driver_.Forget();
    helper_.Ask({"driver-output", file.string()});
  }
  void WritePclPdf(const std::vector<PclSheet>& sheets, const fs::path& file, const std::string& title) override {
    for (const PclSheet& sheet : sheets) {
      const std::string pitch = Exact(sheet.pitch), points = Exact(sheet.points);
      const std::string weight = std::to_string(sheet.stroke_weight);
      helper_.Stream({"pcl-sheet", sheet.landscape ? "1" : "0", sheet.legal ? "1" : "0", pitch, points, weight});
      for (const PclText& text : sheet.texts) {
        const std::string x = std::to_string(text.x), y = std::to_string(text.y);
        helper_.Stream({"pcl-text", x, y, text.text});
      }
    }
    helper_.Ask({"pcl-pdf", file.string(), title});
  }
  std::unique_ptr<Canvas> PdfCanvas(const fs::path& file, PdfPaper paper) override {
    const char* name = paper == PdfPaper::kLegal ? "legal" : paper == PdfPaper::kA4 ? "a4" : "letter";
    auto canvas = std::make_unique<RemoteCanvas>(helper_, std::vector<std::string>{"pdf", file.string(), name});
    // The file is the helper's to make now, as an in-process canvas would.
    canvas->PrintableWidth();
    return canvas;
  }

 private:
  // Printers
  std::vector<std::string> Names() override {
    std::vector<std::string> answer = helper_.Ask({"printers"});
    if (!answer.empty()) answer.erase(answer.begin());
    return answer;
  }
  int CurrentIndex() override { return Number(helper_.Ask({"printers"}), 0); }
  void SetCurrent(int index) override {
    driver_.Forget();
    const std::string i = std::to_string(index);
    helper_.Ask({"select", i});
  }
  std::string CurrentName() override {
    const std::vector<std::string> answer = helper_.Ask({"printers"});
    const int current = Number(answer, 0);
    return current >= 0 && static_cast<std::size_t>(current) + 1 < answer.size() ? answer[current + 1] : "";
  }
  Canvas& DriverCanvas() override { return driver_; }
  QueueKind KindOf(const std::string& printer) override {
    const std::vector<std::string> answer = helper_.Ask({"kind", printer});
    return !answer.empty() && answer[0] == "raw" ? QueueKind::kRaw : QueueKind::kDriver;
  }
  PrinterKind KindOfPrinter(const std::string& printer) override {
    const std::vector<std::string> answer = helper_.Ask({"printer-kind", printer});
    const std::optional<PrinterKind> kind = answer.empty() ? std::nullopt : PrinterKindNamed(answer[0]);
    return kind ? *kind : PrinterKind::kDriverQueue;
  }
  std::string NoPrinterMessage() override {
    const std::vector<std::string> answer = helper_.Ask({"no-printer-message"});
    return answer.empty() ? std::string(kNoPrinterText) : answer[0];
  }
  // RawSpooler
  int SpoolRawFile(const std::string& printer, const fs::path& file, const std::string& job_name) override {
    return Number(helper_.Ask({"spool", printer, file.string(), job_name}), 0);
  }
  SpooledJob SpoolPclFile(const std::string& printer, const fs::path& file, const std::string& job_name,
                          PrintRoute route) override {
    const std::vector<std::string> answer =
        helper_.Ask({"spool-pcl", printer, file.string(), job_name, PrintRouteName(route)});
    return {Number(answer, 0), answer.size() > 1 && answer[1] == "queued" ? JobFate::kQueued : JobFate::kPrinted};
  }

  HelperConnection helper_;
  RemoteCanvas driver_{helper_, {"driver"}};
};

}  // namespace

std::unique_ptr<PrintBackend> LoadPrintBackend(BackendKind kind) { return std::make_unique<HelperBackend>(kind); }

}  // namespace pm::cli
