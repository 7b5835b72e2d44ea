// The session's report files written after the window has painted, on a
// thread of their own: the window answers meanwhile, showing the reports
// selected from the text as their files will hold them, and the commands
// that need the files wait for them.
#include <algorithm>
#include <utility>

#include "app/day_prefetch.h"
#include "app/session.h"
#include "app/session_writing.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/report_split.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

// The bytes of a file from `begin` to `end`, read where they lie.
class FileRange : public ByteSource {
 public:
  FileRange(InFile& file, std::uint64_t begin, std::uint64_t end) : file_(file), at_(begin), end_(end) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    const std::size_t got = file_.ReadAt(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - at_)), at_);
    at_ += got;
    return got;
  }

 private:
  InFile& file_;
  std::uint64_t at_, end_;
};

}  // namespace

void Session::SetFilesWrittenListener(std::function<void()> listener) {
  if (writing_ && writing_->writer) writing_->writer->Unhook();
  files_listener_ = std::move(listener);
  // A writing begun before keeps no listener: it is taken by FinishStartUp.
}

void Session::StartWritingReportFiles() {
  if (writing_ || (!deferred_text_ && !pending_split_)) return;
  auto writing = std::make_unique<Writing>();
  Writing* out = writing.get();
  std::function<void()> work;
  const std::function<void()> hold = env_.before_report_files;
  if (deferred_text_) {
    // The text is decoded from the data file, then split, as the start-up
    // would have done at once.
    std::shared_ptr<DeferredText> deferred = std::move(deferred_text_);
    out->from_data_file = true;
    out->day = deferred->day;
    out->listed = deferred->listed;
    out->complete = deferred->complete;
    work = [deferred, out, hold, user_id = user_id_, folder = folder_, trim = pending_trim_] {
      if (hold) hold();
      out->warning = WriteDayText(*deferred, user_id);
      if (!deferred->listed) return;
      SplitReportFile(ResolveName(folder, "Pacemark.TXT"), folder, out->registry, &trim, &out->written);
      out->split = true;
    };
  } else {
    out->registry = store_.registry;
    std::shared_ptr<ReportSplit> split = std::move(pending_split_);
    work = [split, out, hold] {
      if (hold) hold();
      split->Write(out->registry, &out->written);
      out->split = true;
    };
  }
  writing->writer = std::make_unique<FilesWriter>(std::move(work), files_listener_);
  writing_ = std::move(writing);
}

std::vector<std::string> Session::FinishStartUp() {
  std::vector<std::string> messages;
  if (!report_files_pending()) return messages;
  StartWritingReportFiles();
  const std::unique_ptr<Writing> done = std::move(writing_);
  std::string failure;
  try {
    done->writer->Wait();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!done->warning.empty()) messages.push_back(done->warning);
  if (failure.empty()) {
    try {
      TakeWrittenFiles(*done);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) {
    messages.push_back(failure);
    if (split_done_) {
      // The files are written and only the view's refresh failed: the day
      // stands, and the close folds its files back.
      startup_complete_ = true;
    } else {
      // As after a split that failed. A text not written leaves the old one
      // (if any) as it was, and no report of the day stands anywhere.
      store_.registry.clear();
      ShowNoReports();
    }
  }
  text_segments_.clear();
  view_text_.reset();
  return messages;
}

void Session::TakeWrittenFiles(Writing& done) {
  if (!done.split) return;  // the text alone: the start-up stopped before its list
  split_done_ = true;
  store_.written = std::move(done.written);
  if (done.from_data_file && done.registry != store_.registry) {
    // The data file changed after it was read ahead: the day is the one
    // now written.
    store_.registry = std::move(done.registry);
    RebuildList(/*e_trimmed=*/true);
    ApplyStandardCheckState(items_);
    view_file_.clear();
    SetView({kRulerLine});
    if (!items_.empty()) ShowReport(0);
  } else if (view_file_.empty()) {
    if (!items_.empty()) ShowReport(0);
  } else if (FileExists(view_file_)) {
    // What was shown from the text is what the file holds; the file has
    // the last word.
    if (std::vector<std::string> lines = ReadLines(view_file_); lines != view_lines_) SetView(std::move(lines));
  }
  startup_complete_ = done.from_data_file ? done.complete : true;
}

bool Session::ShowReportBeforeFiles(const std::string& name) {
  const PrefetchedDay* day = writing_ ? writing_->day : deferred_text_ ? deferred_text_->day : nullptr;
  if (day) {
    try {
      if (!deferred_text_ && !writing_->view_dat) writing_->view_dat = std::make_unique<InFile>(day->dat);
      return ViewFromDayReadAhead(name, deferred_text_ ? *deferred_text_->dat : *writing_->view_dat, *day);
    } catch (const FileError&) {
      // The data file went since the writing opened it: the report is shown
      // from its file once that is written.
      const std::string kept = name;
      SettleReportFiles();
      return ShowFile(ReportPath(folder_, kept));
    }
  }
  const auto at = std::find(store_.registry.begin(), store_.registry.end(), name);
  if (at == store_.registry.end()) return false;
  if (!view_text_) view_text_ = std::make_unique<InFile>(ResolveName(folder_, "Pacemark.TXT"));
  std::vector<std::string> lines =
      SegmentLines(static_cast<std::size_t>(at - store_.registry.begin()), name, text_segments_, &pending_trim_,
                   [this](const ReportSegment& segment) {
                     return std::make_unique<FileRange>(*view_text_, segment.begin, segment.end);
                   });
  view_file_ = ReportPath(folder_, name);
  SetView(std::move(lines));
  return true;
}

void Session::SettleReportFiles() {
  if (!report_files_pending()) return;
  for (std::string& m : FinishStartUp()) late_messages_.push_back(std::move(m));
}

}  // namespace pm
