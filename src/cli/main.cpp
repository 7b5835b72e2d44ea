// pacemark-cli: the engine without windows, for scripts and tests.
// Argument parsing and output formatting only; the work is the session's
// and the core's.
#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/working_folder.h"
#include "cli/arguments.h"
#include "cli/print_backend.h"
#include "platform/profile.h"
#include "platform/trace_canvas.h"
#include "platform/working_folder_lock.h"
#include "print/page_renderer.h"
#include "print/pcl_writer.h"
#include "print/pdf_paper.h"
#ifndef PACEMARK_CLI_PDF
#define PACEMARK_CLI_PDF 0
#endif
#if PACEMARK_CLI_PDF
#include "platform/pdf/pdf_canvas.h"
#endif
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
#include "store/report_split.h"
#include "store/reprice.h"
#include "store/settings.h"
#include "store/utf8_path.h"

namespace fs = std::filesystem;

namespace {

// A path named on the command line, which is UTF-8 on every system.
fs::path U8(const std::string& utf8) { return pm::PathFromUtf8(utf8); }

const char* kUsage =
    "usage: pacemark-cli date DAY | decode DATFILE TXTFILE [--id XXXX] | "
    "catalogue TXTFILE DIR [--types T] [--groups G] [--limit N] [--no-trim] | list [--workdir DIR] | "
    "pcl PRNFILE [PCLFILE] [--layout L] [--legal] [--duplex] [--pdf OUT] | "
    "render PRNFILE [--layout L] [--printable WxH] [--pdf OUT [--paper letter|legal|a4]] | "
    "schedule LSTFILE --reports NAME[,NAME...] [--optimum N] [--maximum N] [--two-up] [--heading TEXT] "
    "[--printable WxH] [--dpi N] [--pdf OUT] | reprice FILE | "
    "find [--workdir DIR] [--archives] TEXT | watch [list|add NAME [--note TEXT]|remove NAME] [--workdir DIR] "
    "[--archives] | print [--workdir DIR] [--mode M] [--legal] [--duplex] [--reports NAME,...] [--stamp "
    "\"D HH:MM:SS\"] "
    "[--printer P] [--output FILE]";

// Thrown by a command for a bad option; main answers it with the usage text and status 2. It does
// not derive from std::exception, so the handlers inside the commands, which record ordinary
// failures, let it pass.
struct UsageError {
  std::string what;
};

// What one command line holds once the parser has read it: positional
// arguments in order, the flags given, and the last value of each option.
struct Args {
  // The commands index this without a size check and rely on the parser to refuse a line that
  // lacks a required word.
  std::vector<std::string> positional;
  // The keys keep their dashes, as in "--limit", because they are the names in the Commands table.
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Flag(const std::string& name) const { return flags.count(name) > 0; }
  // An option given with an empty text still has a value, so the callers' value_or defaults apply
  // only when the option is absent.
  std::optional<std::string> Value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// Both bounds are inclusive. The whole text has to be used up, so "12x" is refused, as are an
// empty text and a number too large for long.
long ParseNumber(const std::string& text, long lo, long hi, const char* what) {
  char* end = nullptr;
  // strtol leaves errno alone on success, so an error left over from an earlier call would make a
  // good number fail.
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    throw UsageError{std::string(what) + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi)};
  return v;
}

// The length is counted in bytes, so a letter outside ASCII, two or more bytes in UTF-8, is
// refused too. Whether the letter names a layout is not checked here.
char ParseLayout(const Args& a) {
  std::string l = a.Value("--layout").value_or("J");
  if (l.size() != 1) throw UsageError{"--layout takes one letter"};
  return l[0];
}

// The defaults are 8.5 by 11 inches at 600 dpi: 5100 / 600 and 6600 / 600. For "4800x6300" the x
// is at index 4, which gives width 4800 and height 6300; in "10x20x30" the height text would be
// "20x30", which ParseNumber refuses.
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

// Empty parts are dropped, so "A,,B," gives A and B and an empty text gives an empty list. Spaces
// around a name are kept and belong to it.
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

// Rows count from 0, and the closing line uses the same count: a checked first item NAME prints as
// 0, TAB, 1, TAB, NAME.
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
  // Just one of the two folders is set, so with --workdir the profile folder is not even looked
  // up.
  if (auto dir = a.Value("--workdir"))
    env.working_folder = U8(*dir);
  else
    env.profile = pm::ProfileFolder();
  return env;
}

// What a command met on its way, told as the contract says: after a failure
// exactly one line, the first failure; otherwise the warnings (a short data
// file), and the exit status.
class Outcome {
 public:
  // The first failure wins and later ones are dropped. The text itself marks the failure, so a
  // message has to be non-empty to count.
  void Fail(const std::string& message) {
    if (failure_.empty()) failure_ = message;
  }
  // The start-up's messages: a warning does not stop it, so only when it did
  // not run to its end is its last message a failure.
  void StartUp(std::vector<std::string> messages, bool complete) {
    // With the messages "short file" and "cannot write" and a start-up that stopped, "cannot
    // write" becomes the failure and "short file" stays a warning. Had it run to its end, both
    // would be warnings.
    if (!complete && !messages.empty()) {
      Fail(messages.back());
      messages.pop_back();
    }
    for (auto& m : messages) warnings_.push_back(std::move(m));
  }
  // Trouble in closing is a failure, not a warning, but it never hides one that was recorded
  // before it.
  void Close(const std::vector<std::string>& messages) {
    for (const auto& m : messages) Fail(m);
  }
  bool failed() const { return !failure_.empty(); }
  // Prints on each call, so a command calls it once, after Close has added its messages.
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

int CmdDate(const Args& a) {
  // The range is that of the 16-bit day number, so the cast below loses nothing.
  long day = ParseNumber(a.positional[0], 0, 65535, "DAY");
  std::cout << pm::RaceDateLabel(static_cast<std::uint16_t>(day)) << "\n";
  return 0;
}

int CmdDecode(const Args& a) {
  std::string id = a.Value("--id").value_or("0000");
  std::string id437 = NameFromUtf8(id);
  // Counted after the conversion to CP437, where a character is one byte; in UTF-8 a letter such
  // as é would count as two.
  if (id437.size() != 4) throw UsageError{"--id takes exactly 4 characters"};
  pm::DecodeResult r = pm::DecodeDataFile(U8(a.positional[0]), U8(a.positional[1]), id437);
  std::cout << r.race_date << "\n";
  // A short data file is a warning: it goes to standard error, the status stays 0, and standard
  // output holds the race date alone.
  std::string warning = pm::ShortDataFileMessage(r);
  if (!warning.empty()) std::cerr << "pacemark-cli: " << warning << "\n";
  return 0;
}

int CmdCatalogue(const Args& a) {
  fs::path dir = U8(a.positional[1]);
  // Options that are not given leave the defaults of Settings in place.
  pm::Settings s;
  if (auto t = a.Value("--types")) s.types = *t;
  if (auto g = a.Value("--groups")) s.groups = *g;
  if (auto l = a.Value("--limit")) s.limit = static_cast<std::uint16_t>(ParseNumber(*l, 0, 65535, "--limit"));
  // The same registry goes through the split and then into the list build, so the two calls have
  // to keep their order.
  std::vector<std::string> registry;
  // The E reports are shortened as the split writes them, so the build need
  // not read their twins again.
  const pm::SplitTrim trim = pm::TrimForBuild(s);
  // A null trim asks for no shortening. The trim is derived from the settings only after --limit
  // has been put into them, so both the split and the list build work with the limit the user
  // gave.
  pm::SplitReportFile(U8(a.positional[0]), dir, registry, a.Flag("--no-trim") ? nullptr : &trim);
  pm::Catalogue c = pm::BuildReportList(dir, registry, s, false);
  PrintList(c.items, c.selected);
  return 0;
}

int CmdList(const Args& a) {
  pm::Session session(MakeEnv(a));
  // Held until the function returns, so the start-up, the listing and Close all run under the
  // lock. As the later local it is destroyed before the session, which is why Close is called
  // explicitly.
  auto lock = pm::LockWorkingFolderOrRefuse(session.working_folder());
  Outcome outcome;
  std::vector<std::string> start_messages = session.StartUp();
  outcome.StartUp(std::move(start_messages), session.startup_complete());
  // The list is printed even after a failed start-up; the failure then shows on standard error and
  // in the status.
  PrintList(session.items(), session.selected());
  outcome.Close(session.Close());
  return outcome.Finish();
}

// As grep: the matching lines, status 0 when there were some, 1 when there
// were none, and 2 when the day could not be read.
// The archives of the working folder, newest first, each given to `search`;
// what `row` makes of each line found (its rows, each ARCHIVE<TAB> first,
// the archive's name given in UTF-8). Exit status
// as find's; an archive that cannot be read is told and passed over.
int PrintArchiveLines(
    const pm::Session& session,
    const std::function<void(const std::vector<pm::ArchiveFile>&, const pm::ArchiveTake&)>& search,
    const std::function<void(std::string&, const std::string&, const pm::ArchiveFound&, const pm::ArchiveLine&)>& row) {
  std::vector<pm::ArchiveFile> archives;
  try {
    archives = session.Archives();
  } catch (const std::exception& e) {
    std::cerr << "pacemark-cli: " << e.what() << "\n";
    return 2;
  }
  bool failed = false, found = false;
  std::string out;
  search(archives, [&](std::size_t archive, const pm::ArchiveFound& f) {
    if (!f.failure.empty()) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
      std::fflush(stdout);
      std::cerr << "pacemark-cli: " << f.failure << "\n";
      failed = true;
      return;
    }
    const std::string name = pm::Cp437ToUtf8(archives[archive].name);
    for (const pm::ArchiveLine& l : f.lines) {
      found = true;
      row(out, name, f, l);
    }
    if (out.size() >= (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (failed) return 2;
  return found ? 0 : 1;
}

int CmdFind(const Args& a) {
  std::string needle = NameFromUtf8(a.positional[0]);
  if (needle.empty()) throw UsageError{"TEXT must not be empty"};
  // A character the code page lacks is in no report (not the "?" that
  // stands in for it).
  const bool in_code_page = pm::Cp437ToUtf8(needle) == a.positional[0];
  pm::Session session(MakeEnv(a));
  if (a.Flag("--archives")) {
    // The archives are read, never loaded: the day is not touched.
    const pm::TextFinder finder(in_code_page ? needle : std::string());
    return PrintArchiveLines(
        session,
        [&](const std::vector<pm::ArchiveFile>& archives, const pm::ArchiveTake& take) {
          pm::FindInArchives(archives, finder, take);
        },
        [](std::string& out, const std::string& archive, const pm::ArchiveFound& f, const pm::ArchiveLine& l) {
          out += archive;
          out += '\t';
          out += pm::Cp437ToUtf8(f.registry[l.report]);
          out += '\t';
          out += std::to_string(l.line + 1);
          out += '\t';
          out += pm::Cp437ToUtf8(l.text);
          out += '\n';
        });
  }
  // A folder only read gets nothing from us, not even the lock file; one
  // with a data file to decode is worked on, and locked as for list.
  std::unique_ptr<pm::FolderLock> lock;
  const auto take_lock = [&](bool to_read) {
    try {
      lock.reset();  // the locks of one process exclude each other too
      lock = to_read ? pm::LockWorkingFolderToRead(session.working_folder())
                     : pm::LockWorkingFolderOrRefuse(session.working_folder());
      return true;
    } catch (const std::exception& e) {
      std::cerr << "pacemark-cli: " << e.what() << "\n";
      return false;
    }
  };
  if (!take_lock(/*to_read=*/true)) return 2;
  Outcome outcome;
  std::string out;
  int last_item = -1, last_line = -1;
  std::string name;  // the last item's, with its tab: a report's matches come together
  const pm::TextMatchFn print = [&](const pm::TextMatch& m) {
    if (m.item == last_item && m.line == last_line) return;  // one row per line
    if (m.item != last_item) {
      name.clear();
      pm::AppendCp437AsUtf8(name, session.items()[static_cast<std::size_t>(m.item)].name);
      name += '\t';
    }
    last_item = m.item;
    last_line = m.line;
    out += name;
    char number[16];
    const auto [end, ec] = std::to_chars(number, number + sizeof number, m.line + 1);
    out.append(number, end);
    out += '\t';
    pm::AppendCp437AsUtf8(out, m.text);
    out += '\n';
    if (out.size() >= (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  // Finding changes nothing, so without a data file to decode it reads the
  // settings and the report text and writes nothing.
  bool done = false;
  try {
    done = session.FindWithoutStartUp(pm::TextFinder(in_code_page ? needle : std::string()), print);
  } catch (const std::exception& e) {
    outcome.Fail(e.what());
    done = true;
  }
  if (!done) {
    if (!take_lock(/*to_read=*/false)) return 2;
    // The list without writing the report files: the lines come from the
    // report text as the files would hold them.
    std::vector<std::string> start_messages = session.StartUp(/*first_view_early=*/true);
    outcome.StartUp(std::move(start_messages), session.startup_complete() || session.report_files_pending());
    if (!outcome.failed() && in_code_page) {
      try {
        session.FindInDay(pm::TextFinder(needle), print);
      } catch (const std::exception& e) {
        outcome.Fail(e.what());
      }
    }
    outcome.Close(session.Close());
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (outcome.Finish() != 0) return 2;
  return last_item >= 0 ? 0 : 1;
}

// Text of the command line in the code page; UsageError when a character
// is not in it.
std::string InCodePage(const std::string& utf8, const char* what) {
  std::string cp437 = NameFromUtf8(utf8);
  if (pm::Cp437ToUtf8(cp437) != utf8)
    throw UsageError{std::string(what) + " holds a character the reports cannot hold"};
  return cp437;
}

// One row per watched name of a line (the first place of each, by column):
// ...<TAB>LINE<TAB>WATCHED<TAB>NOTE.
void WatchRows(std::string& out, const std::string& head, int line, std::string_view text,
               const pm::WatchMatcher& matcher, const std::vector<pm::WatchEntry>& entries) {
  std::vector<bool> seen(entries.size(), false);
  matcher.Scan(text, [&](std::size_t entry, std::size_t) {
    if (seen[entry]) return;
    seen[entry] = true;
    out += head;
    out += '\t';
    out += std::to_string(line + 1);
    out += '\t';
    out += pm::Cp437ToUtf8(entries[entry].name);
    out += '\t';
    out += pm::Cp437ToUtf8(entries[entry].note);
    out += '\n';
  });
}

// The watch list's commands, and without one the watched places: of the
// day (REPORT<TAB>LINE<TAB>WATCHED<TAB>NOTE, in list order) or, with
// --archives, of the archives (ARCHIVE<TAB> first, the newest first).
// Status as find's: 0 with places, 1 with none, 2 when the day or the list
// cannot be read.
int CmdWatch(const Args& a) {
  const std::string action = a.positional.empty() ? std::string() : a.positional[0];
  const bool named = action == "add" || action == "remove";
  if (!action.empty() && action != "list" && !named) throw UsageError{"watch takes list, add NAME or remove NAME"};
  if (named && a.positional.size() < 2) throw UsageError{"watch " + action + " needs NAME"};
  if (!named && a.positional.size() > 1) throw UsageError{"watch " + action + " takes no NAME"};
  if (a.Value("--note") && action != "add") throw UsageError{"--note goes with watch add"};
  if (a.Flag("--archives") && !action.empty()) throw UsageError{"--archives goes with watch alone"};
  pm::Session session(MakeEnv(a));
  std::unique_ptr<pm::FolderLock> lock;
  const std::vector<pm::WatchEntry>* entries = nullptr;
  try {
    lock = pm::LockWorkingFolderOrRefuse(session.working_folder());
    entries = &session.watch_entries();
  } catch (const std::exception& e) {
    std::cerr << "pacemark-cli: " << e.what() << "\n";
    return 2;
  }
  if (const std::string m = session.TakeWatchMessage(); !m.empty()) std::cerr << "pacemark-cli: " << m << "\n";
  if (action == "list") {
    std::string out;
    for (const pm::WatchEntry& e : *entries) out += pm::Cp437ToUtf8(e.name) + '\t' + pm::Cp437ToUtf8(e.note) + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (named) {
    const std::string name = InCodePage(a.positional[1], "NAME");
    if (action == "add") {
      const std::string note = InCodePage(a.Value("--note").value_or(""), "--note");
      if (!pm::WatchNameOk(name))
        throw UsageError{"NAME must be 1 to 31 characters, no control character, no blank at either end"};
      if (!pm::WatchNoteOk(note)) throw UsageError{"--note must be at most 255 characters, no control character"};
      session.WatchPut(name, note);
      return 0;
    }
    if (!session.WatchRemove(name)) {
      std::cerr << "pacemark-cli: " << a.positional[1] << " is not on the watch list\n";
      return 1;
    }
    return 0;
  }
  // No name to look for: nothing to find, and no day to decode for it.
  if (entries->empty()) return 1;
  std::vector<std::string> names;
  for (const pm::WatchEntry& e : *entries) names.push_back(e.name);
  const pm::WatchMatcher matcher(names);
  if (a.Flag("--archives"))
    return PrintArchiveLines(
        session,
        [&](const std::vector<pm::ArchiveFile>& archives, const pm::ArchiveTake& take) {
          pm::WatchInArchives(archives, matcher, take);
        },
        [&](std::string& out, const std::string& archive, const pm::ArchiveFound& f, const pm::ArchiveLine& l) {
          WatchRows(out, archive + '\t' + pm::Cp437ToUtf8(f.registry[l.report]), l.line, l.text, matcher, *entries);
        });
  Outcome outcome;
  std::string out;
  bool found = false;
  int last_item = -1, last_line = -1;
  std::string line_text;
  // The places of a line come together: its rows are made once it is done.
  const auto flush_line = [&] {
    if (last_item < 0) return;
    WatchRows(out, pm::Cp437ToUtf8(session.items()[static_cast<std::size_t>(last_item)].name), last_line, line_text,
              matcher, *entries);
    if (out.size() >= (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  const pm::Session::WatchPlaceFn place = [&](const pm::Session::WatchPlace& p) {
    found = true;
    if (p.item == last_item && p.line == last_line) return;
    flush_line();
    last_item = p.item;
    last_line = p.line;
    line_text.assign(p.text);
  };
  bool done = false;
  try {
    done = session.WatchWithoutStartUp(place);
  } catch (const std::exception& e) {
    outcome.Fail(e.what());
    done = true;
  }
  if (!done) {
    std::vector<std::string> start_messages = session.StartUp(/*first_view_early=*/true);
    outcome.StartUp(std::move(start_messages), session.startup_complete() || session.report_files_pending());
    if (!outcome.failed()) {
      try {
        session.WatchInDay(place);
      } catch (const std::exception& e) {
        outcome.Fail(e.what());
      }
    }
    outcome.Close(session.Close());
  }
  flush_line();
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (outcome.Finish() != 0) return 2;
  return found ? 0 : 1;
}

int CmdPcl(const Args& a) {
  const std::optional<std::string> pdf = a.Value("--pdf");
  if (a.positional.size() < 2 && !pdf) throw UsageError{"pcl needs PCLFILE, --pdf OUT or both"};
  const char layout = ParseLayout(a);
  const fs::path prn = U8(a.positional[0]);
  if (!pdf) {
    pm::PclWriteFile(prn, U8(a.positional[1]), layout, a.Flag("--legal"), a.Flag("--duplex"));
    return 0;
  }
  // The PDF is drawn from the stream itself, read back as a printer reads it.
  const fs::path out = U8(*pdf);
  struct Scratch {
    fs::path file;
    ~Scratch() {
      try {
        if (!file.empty()) pm::DeleteIfExists(file);
      } catch (const std::exception&) {
        // a scratch file that cannot be removed costs only itself
      }
    }
  } scratch;
  fs::path pcl;
  if (a.positional.size() >= 2) {
    pcl = U8(a.positional[1]);
    pm::PclWriteFile(prn, pcl, layout, a.Flag("--legal"), a.Flag("--duplex"));
  } else {
    pcl = out.parent_path() / U8("." + pm::Utf8Name(out.filename()) + ".pcl~");
    scratch.file = pcl;
    pm::PclPrintFile(prn, pcl, layout, a.Flag("--legal"), a.Flag("--duplex"));
  }
  auto backend = pm::cli::LoadPrintBackend(pm::cli::BackendKind::kDriver);
  backend->WritePclPdf(pm::ReadPclSheets(pcl), out, pm::FileJobName(pm::Utf8Name(prn.filename())));
  return 0;
}

// A canvas drawing into a PDF file: written by the CLI itself where it has
// the PDF writer, else by the printing backend.
std::unique_ptr<pm::Canvas> PdfFileCanvas(const fs::path& file, pm::PdfPaper paper) {
#if PACEMARK_CLI_PDF
  return std::make_unique<pm::PdfCanvas>(file, paper);
#else
  // The backend lives as long as the canvas it made.
  struct Held : pm::Canvas {
    std::unique_ptr<pm::cli::PrintBackend> backend = pm::cli::LoadPrintBackend(pm::cli::BackendKind::kDriver);
    std::unique_ptr<pm::Canvas> canvas;
    void SetOrientation(pm::Orientation o) override { canvas->SetOrientation(o); }
    int PrintableWidth() override { return canvas->PrintableWidth(); }
    int PrintableHeight() override { return canvas->PrintableHeight(); }
    int Resolution() override { return canvas->Resolution(); }
    void BeginDoc() override { canvas->BeginDoc(); }
    void SetFont(const std::string& name, int points, bool bold) override { canvas->SetFont(name, points, bold); }
    void TextOut(int x, int y, std::string_view text) override { canvas->TextOut(x, y, text); }
    void NewPage() override { canvas->NewPage(); }
    void EndDoc() override { canvas->EndDoc(); }
    void Abort() override { canvas->Abort(); }
  };
  auto held = std::make_unique<Held>();
  held->canvas = held->backend->PdfCanvas(file, paper);
  return held;
#endif
}

int CmdRender(const Args& a) {
  char layout = ParseLayout(a);
  const std::string paper = a.Value("--paper").value_or("letter");
  const std::map<std::string, pm::PdfPaper> papers = {
      {"letter", pm::PdfPaper::kLetter}, {"legal", pm::PdfPaper::kLegal}, {"a4", pm::PdfPaper::kA4}};
  if (!papers.count(paper)) throw UsageError{"--paper takes letter, legal or a4"};
  if (a.Value("--paper") && !a.Value("--pdf")) throw UsageError{"--paper needs --pdf"};
  if (auto pdf = a.Value("--pdf")) {
    pm::WinPrintFile(U8(a.positional[0]), layout, *PdfFileCanvas(U8(*pdf), papers.at(paper)));
    return 0;
  }
  int w, h;
  ParseSize(a, w, h);
  pm::TraceCanvas canvas(std::cout, w, h, 600);
  pm::WinPrintFile(U8(a.positional[0]), layout, canvas);
  return 0;
}

// These words go into the trace's layout record, so a script that reads the trace depends on them.
const char* KindName(pm::ScheduleKind k) {
  switch (k) {
    case pm::ScheduleKind::OnePage: return "one";
    case pm::ScheduleKind::TwoPages: return "two";
    default: return "several";
  }
}

int CmdSchedule(const Args& a) {
  auto reports = a.Value("--reports");
  if (!reports) throw UsageError{"--reports is required"};
  std::vector<pm::ListItem> items;
  for (const auto& name : SplitCommas(*reports)) items.push_back({NameFromUtf8(name), true});
  std::vector<std::string> table = pm::ReadScheduleList(U8(a.positional[0]));
  int optimum = static_cast<int>(ParseNumber(a.Value("--optimum").value_or("32"), 0, 65535, "--optimum"));
  int maximum = static_cast<int>(ParseNumber(a.Value("--maximum").value_or("64"), 0, 65535, "--maximum"));
  std::string heading = NameFromUtf8(a.Value("--heading").value_or("Race Date"));
  std::vector<std::string> lines = pm::FilterSchedule(table, items);
  int count = static_cast<int>(lines.size());
  if (count == 0 && a.Value("--pdf")) return 0;
  pm::ScheduleLayout layout = pm::ChooseScheduleLayout(optimum, maximum, count);
  if (auto pdf = a.Value("--pdf")) {
    pm::PrintSchedule(lines, layout, heading, a.Flag("--two-up"), *PdfFileCanvas(U8(*pdf), pm::PdfPaper::kLetter));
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

int CmdReprice(const Args& a) {
  fs::path file = U8(a.positional[0]);
  // The work file sits beside the report so the final rename stays on one
  // file system; a hidden name keeps it out of anyone's way.
  fs::path temp = file.parent_path() / U8("." + pm::Utf8Name(file.filename()) + ".reprice~");
  // For day/A.TXT the work file is day/.A.TXT.reprice~. A bare file name has an empty parent path,
  // so its work file lands in the current folder, again beside the report.
  pm::RepriceReportFile(file, temp);
  return 0;
}

int CmdPrint(const Args& a) {
  pm::JobStamp stamp = pm::StampNow();
  if (auto s = a.Value("--stamp")) {
    if (!pm::ParseStamp(*s, stamp)) throw UsageError{"--stamp takes \"D HH:MM:SS\""};
  }
  std::optional<int> mode;
  if (auto m = a.Value("--mode")) mode = static_cast<int>(ParseNumber(*m, 0, 7, "--mode"));

  // The session starts without printing; once it holds the folder and has
  // said what the job needs, that printing is loaded and handed to it.
  pm::cli::JobPrinting printers;
  pm::Session session(MakeEnv(a));
  auto lock = pm::LockWorkingFolderOrRefuse(session.working_folder());
  Outcome outcome;
  std::vector<std::string> start_messages = session.StartUp();
  outcome.StartUp(std::move(start_messages), session.startup_complete());
  if (outcome.failed()) {
    outcome.Close(session.Close());
    return outcome.Finish();
  }
  if (mode) session.SetJobPrintMode(*mode);
  const auto output = a.Value("--output");
  // The schedule is pages for the driver whatever the mode.
  const bool schedule = a.Flag("--schedule");
  const bool pcl_job = pm::IsPclMode(session.print_mode()) && !schedule;
  if (output && pcl_job) session.SetPclOutput(U8(*output));
  if (output && !pcl_job) session.SetDriverOutputToFile(true);
  using Need = pm::Session::PrintingNeed;
  Need need = schedule ? Need::kDriver : session.JobPrintingNeed();
  // A printer named for a job into a file is still looked up: the list is
  // the spooler's.
  if (need == Need::kNone && a.Value("--printer")) need = Need::kSpooler;
  try {
    // A driver job into a file on no named printer is a PDF the CLI writes
    // itself, where it can.
    const bool own_pdf = PACEMARK_CLI_PDF && output && need == Need::kDriver && !a.Value("--printer");
    if (own_pdf) {
#if PACEMARK_CLI_PDF
      printers.Use(pm::cli::MakePdfFileBackend());
      session.SetPrinting(&printers, &printers);
#endif
    } else if (need != Need::kNone) {
      printers.Use(pm::cli::LoadPrintBackend(need == Need::kDriver ? pm::cli::BackendKind::kDriver
                                                                   : pm::cli::BackendKind::kRaw));
      session.SetPrinting(&printers, &printers);  // brings the kept printer back
    }
    if (output && need == Need::kDriver) printers.backend().SetDriverOutput(U8(*output));
    // The printer asked for wins over the one the start-up brought back.
    if (auto p = a.Value("--printer")) {
      if (!printers.SelectByName(*p)) {
        // No printer at all may mean no print service at all: say which.
        const std::string none = printers.Names().empty() ? printers.NoPrinterMessage() : std::string();
        outcome.Fail(none == pm::kNoPrintServiceText ? none : "Printer \"" + *p + "\" is not installed");
      }
    }
  } catch (const std::exception& e) {
    outcome.Fail(e.what());
  }
  if (outcome.failed()) {
    outcome.Close(session.Close());
    return outcome.Finish();
  }
  if (auto names = a.Value("--reports")) {
    std::set<std::string> wanted;
    for (const auto& n : SplitCommas(*names)) wanted.insert(NameFromUtf8(n));
    for (std::size_t i = 0; i < session.items().size(); ++i)
      session.SetChecked(static_cast<int>(i), wanted.count(session.items()[i].name) > 0);
  }
  session.pcl_options() = {a.Flag("--legal"), a.Flag("--duplex")};
  try {
    const pm::PrintedJob job =
        schedule ? session.PrintSchedule(a.Flag("--two-up")) : session.PrintCheckedReports(stamp);
    if (schedule && !job.sent) std::cout << "no schedule line for the reports' tracks: nothing was printed\n";
    // Where the job went, when it went to a printer.
    if (!a.Value("--output") && !job.printer.empty()) {
      const bool queued = job.fate == pm::JobFate::kQueued;
      std::cout << (queued ? "queued on " : "printed on ") << job.printer;
      if (job.job_id > 0) std::cout << " as job " << job.job_id;
      if (job.route == pm::PrintRoute::kDrawnPcl)
        std::cout << " (drawn as the PCL pages: " << job.printer << " takes no PCL)";
      if (queued) std::cout << ": the printer has not answered, the job waits in the queue";
      std::cout << "\n";
    }
  } catch (const std::exception& e) {
    outcome.Fail(e.what());
  }
  outcome.Close(session.Close());
  return outcome.Finish();
}

// One command as the parser offers it: its words, its options and its work.
struct Positional {
  const char* name;
  const char* help;
  // An optional word has to come after the required ones, since the commands find their words by
  // position.
  bool required = true;
};
struct Valued {
  const char* name;
  // Only shown in the help; the checks on the value are made by the command.
  const char* placeholder;
  const char* help;
};
struct FlagSpec {
  const char* name;
  const char* help;
};
// A new command needs a row in the table below and its words in kUsage; the parser and the
// dispatch in main take theirs from the row.
struct Command {
  const char* name;
  const char* summary;
  std::vector<Positional> positional;
  std::vector<Valued> valued;
  std::vector<FlagSpec> flags;
  // The result becomes the exit status of the program. A command may also throw, and main turns
  // that into a message and a status.
  int (*run)(const Args&);
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"date",
       "Print the race date of a day number, e.g. Wed 28-Nov-1973",
       {{"DAY", "day number, 0 to 65535"}},
       {},
       {},
       CmdDate},
      {"decode",
       "Decode a data file into report text and print its race date",
       {{"DATFILE", "the daily data file"}, {"TXTFILE", "the report text to write"}},
       {{"--id", "XXXX", "user identifier stamped into the text (default 0000)"}},
       {},
       CmdDecode},
      {"catalogue",
       "Split report text into DIR and print the report list (INDEX<TAB>MARK<TAB>NAME, then selected INDEX)",
       {{"TXTFILE", "the report text"}, {"DIR", "folder for the report files"}},
       {{"--types", "T", "report types to list (default AXE)"},
        {"--groups", "G", "track groups to list (default all)"},
        {"--limit", "N", "performance lines kept per horse in E reports (default 7)"}},
       {{"--no-trim", "leave the E reports untrimmed"}},
       CmdCatalogue},
      {"list",
       "Start up on a working folder, print its report list, then close it",
       {},
       {{"--workdir", "DIR", "working folder (default: the one under the profile folder)"}},
       {},
       CmdList},
      {"find",
       "Find TEXT in the listed reports, ignoring case: NAME<TAB>LINE<TAB>text per matching line, in list order; "
       "status 0 when found, 1 when not, 2 on failure",
       {{"TEXT", "the text to find"}},
       {{"--workdir", "DIR", "working folder (default: the one under the profile folder)"}},
       {{"--archives",
         "find in every archive instead of the day, the newest first: ARCHIVE<TAB>NAME<TAB>LINE<TAB>text"}},
       CmdFind},
      {"watch",
       "The watch list: list (NAME<TAB>NOTE), add NAME [--note TEXT], remove NAME; alone, every watched place in the "
       "listed reports (REPORT<TAB>LINE<TAB>WATCHED<TAB>NOTE, in list order; with --archives, ARCHIVE<TAB> first, "
       "the newest archive first); status 0 when found, 1 when not, 2 on failure",
       {{"ACTION", "list, add or remove (none: the watched places)", false},
        {"NAME", "the name to add or remove", false}},
       {{"--workdir", "DIR", "working folder (default: the one under the profile folder)"},
        {"--note", "TEXT", "the note kept with a name that is added"}},
       {{"--archives", "the watched places in the archives instead of the day"}},
       CmdWatch},
      {"pcl",
       "Turn a print file into PCL",
       {{"PRNFILE", "the print file"}, {"PCLFILE", "the PCL file to write (optional with --pdf)", false}},
       {{"--layout", "L", "layout letter (default J)"},
        {"--pdf", "OUT", "also draw the PCL stream into a PDF, as a PCL printer prints it"}},
       {{"--legal", "Legal paper"}, {"--duplex", "print on both sides"}},
       CmdPcl},
      {"render",
       "Lay a print file out as the driver modes do: a trace of what is drawn, or a PDF",
       {{"PRNFILE", "the print file"}},
       {{"--layout", "L", "layout letter (default J)"},
        {"--printable", "WxH", "printable area in pixels at 600 dpi for the trace (default 5100x6600)"},
        {"--pdf", "OUT", "write a PDF instead of the trace"},
        {"--paper", "letter|legal|a4", "the PDF's paper (default letter)"}},
       {},
       CmdRender},
      {"schedule",
       "Print the post-time schedule of the named reports' tracks (trace or PDF)",
       {{"LSTFILE", "the schedule list"}},
       {{"--reports", "NAME[,NAME...]", "the reports whose tracks are printed (required)"},
        {"--optimum", "N", "optimum lines per page (default 32)"},
        {"--maximum", "N", "maximum lines per page (default 64)"},
        {"--heading", "TEXT", "page heading (default Race Date)"},
        {"--printable", "WxH", "printable area in pixels for the trace (default 5100x6600)"},
        {"--dpi", "N", "resolution of the trace (default 600)"},
        {"--pdf", "OUT", "write a PDF instead of the trace"}},
       {{"--two-up", "two schedule pages on one sheet"}},
       CmdSchedule},
      {"reprice",
       "Re-price the odds tables of a report file in place",
       {{"FILE", "the report file"}},
       {},
       {},
       CmdReprice},
      {"print",
       "Press PRINT: print the checked (or the named) reports of a working folder",
       {},
       {{"--workdir", "DIR", "working folder (default: the one under the profile folder)"},
        {"--mode", "M", "print mode, 0 to 7 (default: the saved one)"},
        {"--reports", "NAME,...", "print these reports instead of the checked ones"},
        {"--stamp", "\"D HH:MM:SS\"", "weekday and time stamped into the lines (default: now)"},
        {"--printer", "P", "the printer to print on"},
        {"--output", "FILE", "write a PCL file (PCL modes) or a PDF (WIN modes) instead of printing"}},
       {{"--legal", "Legal paper"},
        {"--duplex", "print on both sides"},
        {"--schedule", "print the post-time schedule of the reports' tracks instead (Print Duza Schedule)"},
        {"--two-up", "with --schedule: two pages side by side on one sheet"}},
       CmdPrint},
  };
  return commands;
}

// Gives the command its place in the parser; what the user wrote lands in `args`.
CLI::App* AddCommand(CLI::App& app, const Command& c, Args& args) {
  // The callbacks below run during parsing and hold a reference to args, which therefore must
  // neither move nor go away before that.
  CLI::App* sub = app.add_subcommand(c.name, c.summary);
  // A word that was left out is not pushed, so the list is shorter; CmdPcl tells by its size
  // whether a PCLFILE was given.
  for (const auto& p : c.positional)
    sub->add_option_function<std::string>(
           p.name, [&args](const std::string& v) { args.positional.push_back(v); }, p.help)
        ->required(p.required)
        ->type_name("");
  for (const auto& v : c.valued) {
    // The callback keeps its own copy of the name as the key. With "--limit 5 --limit 9" it stores
    // 9, by the parser's rule for repeated options.
    std::string name = v.name;
    sub->add_option_function<std::string>(
           name, [&args, name](const std::string& value) { args.values[name] = value; }, v.help)
        ->type_name(v.placeholder);
  }
  for (const auto& f : c.flags) {
    std::string name = f.name;
    sub->add_flag_callback(
        name, [&args, name] { args.flags.insert(name); }, f.help);
  }
  return sub;
}

// Always returns 2, so that a caller can report and leave in one statement.
int UsageFailure(const std::string& what) {
  std::cerr << "pacemark-cli: " << what << "\n" << kUsage << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to live as long as argv is in use, because argv points into it from the next line on.
  pm::cli::Utf8Arguments utf8(argc, argv);  // Windows hands them over in UTF-16
  argv = utf8.argv();
#ifdef _WIN32
  // The bytes of the output as on Linux: no CR put before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  // Also what makes reading argv[1] further down valid.
  if (argc < 2) {
    std::cerr << kUsage << "\n";
    return 2;
  }
  CLI::App app{"Pacemark without windows: the day's reports, print files and schedules, for scripts.", "pacemark-cli"};
  // A repeated option keeps its last value, as scripts that append to a
  // command line expect.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_version_flag("--version", std::string("pacemark-cli ") + PACEMARK_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 when done; 1 when something failed (one line on standard error); 2 for wrong usage.\n"
      "Run 'pacemark-cli COMMAND --help' for a command's options.");

  const std::vector<Command>& commands = Commands();
  // Given its full size before the loop, because each command's callbacks keep a reference to
  // their element and a growing vector would move it.
  std::vector<Args> args(commands.size());
  std::vector<CLI::App*> subs;
  // A subcommand takes over the parser's option defaults when it is created, so the rule for
  // repeated options has to be set before this loop.
  for (std::size_t i = 0; i < commands.size(); ++i) subs.push_back(AddCommand(app, commands[i], args[i]));

  std::string first = argv[1];
  // A mistyped command is caught ahead of the parser so that the message can name it. Words that
  // begin with a dash, such as --help, are left to the parser.
  if (first.empty() || first[0] != '-') {
    bool known = false;
    for (const auto& c : commands) known = known || first == c.name;
    if (!known) {
      std::cerr << "pacemark-cli: unknown command " << first << "\n" << kUsage << "\n";
      return 2;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    // Help and version requests arrive as exceptions too. Success derives from ParseError, so it
    // has to be caught first, or --help would end as wrong usage.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageFailure(e.what());
  }
  try {
    // commands, subs and args run in parallel: index i means the same command in all three.
    for (std::size_t i = 0; i < commands.size(); ++i)
      if (subs[i]->parsed()) return commands[i].run(args[i]);
    // Only a guard, as the parser already insists on one command.
    return UsageFailure("no command");
  } catch (const UsageError& e) {
    return UsageFailure(e.what);
  } catch (const std::exception& e) {
    // A failure at work gives one line and status 1, without the usage text, because the command
    // line itself was right.
    std::cerr << "pacemark-cli: " << e.what() << "\n";
    return 1;
  }
}
