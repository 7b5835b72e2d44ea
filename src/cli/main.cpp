// pacemark-cli: the engine without windows, for scripts and tests.
// Argument parsing and output formatting only; the work is the session's
// and the core's.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/cups_spooler.h"
#include "platform/profile.h"
#include "platform/qt_canvas.h"
#include "platform/qt_printers.h"
#include "platform/trace_canvas.h"
#include "print/pcl_writer.h"
#include "print/page_renderer.h"
#include "print/print_job.h"
#include "print/print_mode.h"
#include "schedule/schedule_layout.h"
#include "schedule/schedule_print.h"
#include "store/catalogue.h"
#include "store/cp437.h"
#include "store/data_file.h"
#include "store/day_date.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/reprice.h"
#include "store/report_split.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: pacemark-cli date DAY | decode DATFILE TXTFILE [--id XXXX] | "
    "catalogue TXTFILE DIR [--types T] [--groups G] [--limit N] [--no-trim] | list [--workdir DIR] | "
    "pcl PRNFILE PCLFILE [--layout L] [--legal] [--duplex] | "
    "render PRNFILE [--layout L] [--printable WxH] [--pdf OUT] | "
    "schedule LSTFILE --reports NAME[,NAME...] [--optimum N] [--maximum N] [--two-up] [--heading TEXT] "
    "[--printable WxH] [--dpi N] [--pdf OUT] | reprice FILE | "
    "print [--workdir DIR] [--mode M] [--legal] [--duplex] [--reports NAME,...] [--stamp \"D HH:MM:SS\"] "
    "[--printer P] [--output FILE]";

struct UsageError {
  std::string what;
};

// What one command line holds: positional arguments, flags, valued options.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Flag(const std::string& name) const { return flags.count(name) > 0; }
  std::optional<std::string> Value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

Args Parse(int argc, char** argv, int first, const std::set<std::string>& valued, const std::set<std::string>& flags,
           std::size_t positional_count) {
  Args a;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      if (valued.count(arg)) {
        if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
        a.values[arg] = argv[++i];
      } else if (flags.count(arg)) {
        a.flags.insert(arg);
      } else {
        throw UsageError{"unknown option " + arg};
      }
    } else {
      a.positional.push_back(arg);
    }
  }
  if (a.positional.size() != positional_count) throw UsageError{"wrong number of arguments"};
  return a;
}

long ParseNumber(const std::string& text, long lo, long hi, const char* what) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    throw UsageError{std::string(what) + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi)};
  return v;
}

char ParseLayout(const Args& a) {
  std::string l = a.Value("--layout").value_or("J");
  if (l.size() != 1) throw UsageError{"--layout takes one letter"};
  return l[0];
}

void ParseSize(const Args& a, int& w, int& h) {
  w = 5100;
  h = 6600;
  if (auto v = a.Value("--printable")) {
    auto x = v->find('x');
    if (x == std::string::npos) throw UsageError{"--printable takes WxH"};
    w = static_cast<int>(ParseNumber(v->substr(0, x), 1, 1000000, "width"));
    h = static_cast<int>(ParseNumber(v->substr(x + 1), 1, 1000000, "height"));
  }
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Report names arrive in UTF-8 and are CP437 inside.
std::string NameFromUtf8(const std::string& utf8) { return pm::Utf8ToCp437(utf8); }

void PrintList(const std::vector<pm::ListItem>& items, int selected) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += std::to_string(i);
    out += '\t';
    out += items[i].checked ? '1' : '0';
    out += '\t';
    out += pm::Cp437ToUtf8(items[i].name);
    out += '\n';
  }
  out += "selected " + std::to_string(selected) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// The working folder of a command: --workdir, else the program's own.
pm::SessionEnv MakeEnv(const Args& a) {
  pm::SessionEnv env;
  env.program_path = pm::ProgramPath();
  if (auto dir = a.Value("--workdir"))
    env.working_folder = *dir;
  else
    env.profile = pm::ProfileFolder();
  return env;
}

// What a command met on its way, told as the contract says: after a failure
// exactly one line, the first failure; otherwise the warnings (a short data
// file), and the exit status.
class Outcome {
 public:
  void Fail(const std::string& message) {
    if (failure_.empty()) failure_ = message;
  }
  // The start-up's messages: a warning does not stop it, so only when it did
  // not run to its end is its last message a failure.
  void StartUp(std::vector<std::string> messages, bool complete) {
    if (!complete && !messages.empty()) {
      Fail(messages.back());
      messages.pop_back();
    }
    for (auto& m : messages) warnings_.push_back(std::move(m));
  }
  void Close(const std::vector<std::string>& messages) {
    for (const auto& m : messages) Fail(m);
  }
  bool failed() const { return !failure_.empty(); }
  int Finish() const {
    if (failed()) {
      std::cerr << "pacemark-cli: " << failure_ << "\n";
      return 1;
    }
    for (const auto& w : warnings_) std::cerr << "pacemark-cli: " << w << "\n";
    return 0;
  }

 private:
  std::string failure_;
  std::vector<std::string> warnings_;
};

// Qt's chatter (a missing runtime folder, font notes) would break the
// one-line error contract; only its critical messages reach standard error.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << "pacemark-cli: " << text.toStdString() << "\n";
}

// A Qt application for the commands that use the Qt printer (fonts, PDF).
std::unique_ptr<QGuiApplication> MakeGuiApp() {
  qInstallMessageHandler(QuietQtMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "pacemark-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

int CmdDate(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {}, 1);
  long day = ParseNumber(a.positional[0], 0, 65535, "DAY");
  std::cout << pm::RaceDateLabel(static_cast<std::uint16_t>(day)) << "\n";
  return 0;
}

int CmdDecode(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--id"}, {}, 2);
  std::string id = a.Value("--id").value_or("0000");
  std::string id437 = NameFromUtf8(id);
  if (id437.size() != 4) throw UsageError{"--id takes exactly 4 characters"};
  pm::DecodeResult r = pm::DecodeDataFile(a.positional[0], a.positional[1], id437);
  std::cout << r.race_date << "\n";
  std::string warning = pm::ShortDataFileMessage(r);
  if (!warning.empty()) std::cerr << "pacemark-cli: " << warning << "\n";
  return 0;
}

int CmdCatalogue(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--types", "--groups", "--limit"}, {"--no-trim"}, 2);
  fs::path dir = a.positional[1];
  pm::Settings s;
  if (auto t = a.Value("--types")) s.types = *t;
  if (auto g = a.Value("--groups")) s.groups = *g;
  if (auto l = a.Value("--limit")) s.limit = static_cast<std::uint16_t>(ParseNumber(*l, 0, 65535, "--limit"));
  std::vector<std::string> registry;
  // The E reports are shortened as the split writes them, so the build need
  // not read their twins again.
  const pm::SplitTrim trim = pm::TrimForBuild(s);
  pm::SplitReportFile(a.positional[0], dir, registry, a.Flag("--no-trim") ? nullptr : &trim);
  pm::Catalogue c = pm::BuildReportList(dir, registry, s, false);
  PrintList(c.items, c.selected);
  return 0;
}

int CmdList(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--workdir"}, {}, 0);
  pm::Session session(MakeEnv(a));
  Outcome outcome;
  std::vector<std::string> start_messages = session.DirtyUp();
  outcome.StartUp(std::move(start_messages), session.startup_complete());
  PrintList(session.items(), session.selected());
  outcome.Close(session.CleanUp());
  return outcome.Finish();
}

int CmdPcl(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--layout"}, {"--legal", "--duplex"}, 2);
  pm::PclPrintFile(a.positional[0], a.positional[1], ParseLayout(a), a.Flag("--legal"), a.Flag("--duplex"));
  return 0;
}

int CmdRender(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--layout", "--printable", "--pdf"}, {}, 1);
  char layout = ParseLayout(a);
  bool legal = false;
  if (auto pdf = a.Value("--pdf")) {
    auto app = MakeGuiApp();
    pm::QtPrinterCanvas canvas{fs::path(*pdf)};
    pm::WinPrintFile(a.positional[0], layout, canvas, legal);
    return 0;
  }
  int w, h;
  ParseSize(a, w, h);
  pm::TraceCanvas canvas(std::cout, w, h, 600);
  pm::WinPrintFile(a.positional[0], layout, canvas, legal);
  return 0;
}

const char* KindName(pm::ScheduleKind k) {
  switch (k) {
    case pm::ScheduleKind::OnePage:
      return "one";
    case pm::ScheduleKind::TwoPages:
      return "two";
    default:
      return "several";
  }
}

int CmdSchedule(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--reports", "--optimum", "--maximum", "--heading", "--printable", "--pdf", "--dpi"},
                 {"--two-up"}, 1);
  auto reports = a.Value("--reports");
  if (!reports) throw UsageError{"--reports is required"};
  std::vector<pm::ListItem> items;
  for (const auto& name : SplitCommas(*reports)) items.push_back({NameFromUtf8(name), true});
  std::vector<std::string> table = pm::ReadScheduleList(a.positional[0]);
  int optimum = static_cast<int>(ParseNumber(a.Value("--optimum").value_or("32"), 0, 65535, "--optimum"));
  int maximum = static_cast<int>(ParseNumber(a.Value("--maximum").value_or("64"), 0, 65535, "--maximum"));
  std::string heading = NameFromUtf8(a.Value("--heading").value_or("Race Date"));
  std::vector<std::string> lines = pm::FilterSchedule(table, items);
  int count = static_cast<int>(lines.size());
  if (count == 0 && a.Value("--pdf")) return 0;
  pm::ScheduleLayout layout = pm::ChooseScheduleLayout(optimum, maximum, count);
  if (auto pdf = a.Value("--pdf")) {
    auto app = MakeGuiApp();
    pm::QtPrinterCanvas canvas{fs::path(*pdf)};
    pm::PrintSchedule(lines, layout, heading, a.Flag("--two-up"), canvas);
    return 0;
  }
  int w, h;
  ParseSize(a, w, h);
  int dpi = static_cast<int>(ParseNumber(a.Value("--dpi").value_or("600"), 1, 100000, "--dpi"));
  pm::TraceCanvas canvas(std::cout, w, h, dpi);
  if (count == 0) {
    canvas.WriteRaw("{\"op\":\"layout\",\"count\":0}");
    return 0;
  }
  canvas.WriteRaw("{\"op\":\"layout\",\"count\":" + std::to_string(count) + ",\"lines\":" +
                  std::to_string(layout.lines_per_page) + ",\"kind\":\"" + KindName(layout.kind) + "\"}");
  pm::PrintSchedule(lines, layout, heading, a.Flag("--two-up"), canvas);
  return 0;
}

int CmdReprice(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {}, 1);
  fs::path file = a.positional[0];
  // The work file sits beside the report so the final rename stays on one
  // file system; a hidden name keeps it out of anyone's way.
  fs::path temp = file.parent_path() / ("." + file.filename().string() + ".reprice~");
  pm::RepriceReportFile(file, temp);
  return 0;
}

int CmdPrint(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--workdir", "--mode", "--reports", "--stamp", "--printer", "--output"},
                 {"--legal", "--duplex"}, 0);
  pm::JobStamp stamp = pm::StampNow();
  if (auto s = a.Value("--stamp")) {
    if (!pm::ParseStamp(*s, stamp)) throw UsageError{"--stamp takes \"D HH:MM:SS\""};
  }
  std::optional<int> mode;
  if (auto m = a.Value("--mode")) mode = static_cast<int>(ParseNumber(*m, 0, 7, "--mode"));

  auto app = MakeGuiApp();
  pm::QtPrinters printers;
  pm::CupsSpooler spooler;
  if (auto p = a.Value("--printer")) {
    if (!printers.SelectByName(*p)) {
      std::cerr << "pacemark-cli: Printer \"" << *p << "\" is not installed\n";
      return 1;
    }
  }
  pm::SessionEnv env = MakeEnv(a);
  env.services.printers = &printers;
  env.services.spooler = &spooler;
  pm::Session session(env);
  Outcome outcome;
  std::vector<std::string> start_messages = session.DirtyUp();
  outcome.StartUp(std::move(start_messages), session.startup_complete());
  if (outcome.failed()) {
    outcome.Close(session.CleanUp());
    return outcome.Finish();
  }
  if (mode) session.SetJobPrintMode(*mode);
  if (auto out = a.Value("--output")) {
    if (pm::IsPclMode(session.print_mode()))
      session.SetPclOutput(*out);
    else
      printers.SetPdfOutput(*out);
  }
  if (auto names = a.Value("--reports")) {
    std::set<std::string> wanted;
    for (const auto& n : SplitCommas(*names)) wanted.insert(NameFromUtf8(n));
    for (std::size_t i = 0; i < session.items().size(); ++i)
      session.SetChecked(static_cast<int>(i), wanted.count(session.items()[i].name) > 0);
  }
  try {
    session.PrintButtonClick(a.Flag("--legal"), a.Flag("--duplex"), stamp);
  } catch (const std::exception& e) {
    outcome.Fail(e.what());
  }
  outcome.Close(session.CleanUp());
  return outcome.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage << "\n";
    return 2;
  }
  const std::map<std::string, int (*)(int, char**)> commands = {
      {"date", CmdDate},         {"decode", CmdDecode},   {"catalogue", CmdCatalogue},
      {"list", CmdList},         {"pcl", CmdPcl},         {"render", CmdRender},
      {"schedule", CmdSchedule}, {"reprice", CmdReprice}, {"print", CmdPrint}};
  auto it = commands.find(argv[1]);
  if (it == commands.end()) {
    std::cerr << "pacemark-cli: unknown command " << argv[1] << "\n" << kUsage << "\n";
    return 2;
  }
  try {
    return it->second(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "pacemark-cli: " << e.what << "\n" << kUsage << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "pacemark-cli: " << e.what() << "\n";
    return 1;
  }
}
