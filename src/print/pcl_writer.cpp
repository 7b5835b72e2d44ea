#include "print/pcl_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "print/column_split.h"
#include "print/print_page_reader.h"
#include "store/files.h"
#include "store/os_file.h"

namespace pm {
namespace {

// Positions are decipoints (1/720 inch) in the printer's own coordinates.
struct PclLayout {
  bool landscape;
  const char* font;  // the font selection command after ESC, up to its stroke weight
  int lines_letter, lines_legal;
  int x_left, x_right;              // x_right only in landscape
  int x_left_legal, x_right_legal;  // landscape on legal paper
  int span;                         // height over which a column is spread
};

constexpr PclLayout kLayoutJ = {false, "(s0p12.00h10.00v0s", 90, 117, 540, 0, 540, 0, 7200};
constexpr PclLayout kLayoutH = {false, "(s0p16.67h8.50v0s", 120, 156, 1080, 0, 1080, 0, 7200};
constexpr PclLayout kLayoutG = {true, "(s0p16.67h8.50v0s", 90, 90, 180, 4050, 720, 5670, 5400};

constexpr int kFirstLineY = 90;
constexpr int kMaxStep = 120;  // six lines per inch

const PclLayout* LayoutFor(char letter) {
  switch (letter) {
    case 'G': return &kLayoutG;
    case 'H': return &kLayoutH;
    case 'I':  // the reserved mode prints as J
    case 'J': return &kLayoutJ;
    default: return nullptr;
  }
}

// Lays pages out into a buffer of its own: each byte is copied once, from
// the print file's bytes to the buffer. With a file the buffer goes to it
// whenever it is full; without one it grows, and holds the stream of all the
// pages written since Clear().
class PclPageWriter {
 public:
  PclPageWriter(OutFile* out, const PclLayout& layout, bool legal, bool duplex, int stroke_weight,
                std::size_t capacity = kFileBufferSize)
      : out_(out),
        layout_(layout),
        legal_(legal),
        duplex_(duplex),
        weight_(static_cast<char>('0' + stroke_weight)),
        buffer_(new char[capacity]),
        capacity_(capacity) {}

  void WritePage(const std::vector<std::string_view>& lines, int columns) {
    FindBlocks(lines, blocks_);
    const std::vector<Block>& blocks = blocks_;
    if (blocks.empty()) return;  // only blank lines: no sheet at all
    // Fewer blocks than columns: as many columns as there are blocks.
    const ColumnSplit& split = chooser_.Choose(blocks, columns);
    int n = static_cast<int>(split.first_block.size());
    auto column = [&](int c, int x) { WriteColumn(lines, blocks, split, c, x); };

    Put("\x1b"
        "E");
    if (!layout_.landscape) {
      Put("\x1b&l0O");
      if (duplex_) Put("\x1b&l1S");
      if (legal_) Put("\x1b&l3A");
      WriteFont();
      for (int c = 0; c < n; ++c) {
        column(c, layout_.x_left);
        Put("\f");
      }
    } else {
      Put("\x1b&l1O");
      int left = layout_.x_left, right = layout_.x_right;
      if (legal_) {
        Put("\x1b&l3A");
        left = layout_.x_left_legal;
        right = layout_.x_right_legal;
      }
      WriteFont();
      for (int c = 0; c < n; c += 2) {
        column(c, left);
        if (c + 1 < n) column(c + 1, right);
        Put("\f");
      }
    }
    Put("\x1b"
        "E");
  }

  // What is in the buffer goes to the file.
  void Flush() {
    out_->Write(buffer_.get(), used_);
    used_ = 0;
  }

  std::string_view Output() const { return {buffer_.get(), used_}; }
  void Clear() { used_ = 0; }

 private:
  // Large enough that the file takes the buffer as it is.
  static constexpr std::size_t kFileBufferSize = 1 << 19;
  static constexpr std::size_t kLongestPiece = 128;  // a command, or a line with its move
  static constexpr std::size_t kTailRoom = 16;       // "v0", x and "H", copied whole

  // Makes room for `n` (at most kLongestPiece) more bytes.
  void Room(std::size_t n) {
    if (used_ + n <= capacity_) return;
    if (out_) {
      Flush();
      return;
    }
    const std::size_t capacity = std::max(2 * capacity_, used_ + n);
    std::unique_ptr<char[]> larger(new char[capacity]);
    std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }

  void Put(std::string_view bytes) {
    Room(bytes.size());
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void WriteFont() {
    Put("\x1b");
    Put(layout_.font);
    Put(std::string_view(&weight_, 1));
    Put("b0T");
    Put("\x1b(10U");  // PC-8: the printer shows the CP437 bytes as they are
  }

  void WriteColumn(const std::vector<std::string_view>& lines, const std::vector<Block>& blocks,
                   const ColumnSplit& split, int c, int x) {
    int step = RoundHalfEven(layout_.span, split.line_count[c]);
    if (legal_ && !layout_.landscape) step = RoundHalfEven(static_cast<long long>(step) * 13, 10);
    step = std::min(step, kMaxStep);
    // What follows y in every move of the column: x is the same throughout.
    char tail[kTailRoom] = {'v', '0'};
    char* tail_end = PutDecimal(tail + 2, x);
    *tail_end++ = 'H';
    const std::size_t tail_size = static_cast<std::size_t>(tail_end - tail);
    int y = kFirstLineY;
    ForEachColumnLine(lines, blocks, split, c, [&](std::string_view text) {
      Room(kLongestPiece);
      // The move (the separator line is only a move), built in place.
      char* p = buffer_.get() + used_;
      std::memcpy(p, "\x1b&a0", 4);
      p = PutDecimal(p + 4, y);
      std::memcpy(p, tail, kTailRoom);  // all of it, so the copy has a fixed size
      p += tail_size;
      if (!text.empty()) std::memcpy(p, text.data(), text.size());  // at most 80 bytes
      used_ = static_cast<std::size_t>(p - buffer_.get()) + text.size();
      y += step;
    });
  }

  // The digits of v (0 or more), two at a time from a table: a move goes
  // out for every line, so this is the writer's busiest arithmetic.
  static char* PutDecimal(char* p, int value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    unsigned v = static_cast<unsigned>(value);
    if (v < 10) {
      *p = static_cast<char>('0' + v);
      return p + 1;
    }
    if (v < 100) {
      std::memcpy(p, kPairs + 2 * v, 2);
      return p + 2;
    }
    if (v < 1000) {
      *p = static_cast<char>('0' + v / 100);
      std::memcpy(p + 1, kPairs + 2 * (v % 100), 2);
      return p + 3;
    }
    if (v < 10000) {
      std::memcpy(p, kPairs + 2 * (v / 100), 2);
      std::memcpy(p + 2, kPairs + 2 * (v % 100), 2);
      return p + 4;
    }
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (n > 0) *p++ = digits[--n];
    return p;
  }

  OutFile* out_;  // none: the buffer grows
  const PclLayout& layout_;
  bool legal_, duplex_;
  char weight_;                // one digit
  std::vector<Block> blocks_;  // of the page, kept for their storage
  SplitChooser chooser_;
  std::unique_ptr<char[]> buffer_;  // not cleared: a short stream touches only what it uses
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// Every page of `text` (print-file bytes that end where a page ends), laid
// out by `writer`. Pages depend on nothing before them, so any cut where a
// page ends gives the same stream.
struct PageLayer {
  int per_column;
  std::vector<std::string_view> lines;

  void Lay(std::string_view text, PclPageWriter& writer) {
    MemoryPageReader reader(text);
    while (!reader.AtEnd()) {
      reader.ReadPage(lines);
      if (lines.empty()) continue;
      writer.WritePage(lines, ColumnCount(static_cast<int>(lines.size()), per_column));
    }
  }
};

// A piece of the print file and its stream, laid out by any one thread and
// written by the job's own.
struct Piece {
  Piece(const PclLayout& layout, bool legal, bool duplex, int stroke_weight, int per_column, std::size_t capacity)
      : writer(nullptr, layout, legal, duplex, stroke_weight, capacity), pages{per_column, {}} {
    pages.lines.reserve(kMaxPageLines);
  }
  std::string_view text;  // of `file`
  const MappedFile* file = nullptr;
  PclPageWriter writer;
  PageLayer pages;
  bool done = false;      // under the pool's lock
  std::size_t owner = 0;  // the worker that lays it out
  std::exception_ptr error;

  void Lay() {
    try {
      pages.Lay(text, writer);
      file->Forget(text);  // by this thread, beside the others: the unmapping at the end is short
    } catch (...) {
      error = std::current_exception();
    }
  }
};

// Threads that lay pieces out, each piece by the worker that owns it. A
// piece's storage always goes to the same worker, so what the worker writes
// into stays in its own cache rather than moving between cores; and each
// worker has its own lock, so the job's thread never waits behind another
// worker's hand-over. Destroyed, the pool stops and joins every thread, on
// every path.
class LayoutPool {
 public:
  explicit LayoutPool(int workers) {
    for (int w = 0; w < std::max(workers, 1); ++w) workers_.push_back(std::make_unique<Worker>());
  }
  LayoutPool(const LayoutPool&) = delete;
  LayoutPool& operator=(const LayoutPool&) = delete;
  ~LayoutPool() {
    for (auto& worker : workers_) {
      {
        std::lock_guard<std::mutex> hold(worker->mutex);
        worker->stop = true;
      }
      worker->wake.notify_one();
    }
    for (auto& worker : workers_)
      if (worker->thread.joinable()) worker->thread.join();
  }

  // Starts the workers; fewer where the system gives no more threads (the
  // job's thread then lays out the pieces of those that are missing).
  void Start() {
    for (auto& worker : workers_) {
      try {
        worker->thread = std::thread([w = worker.get()] { Work(*w); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  // Queues `piece` for worker `owner` (below the pool's count of workers).
  void Add(Piece& piece, std::size_t owner) {
    Worker& worker = *workers_[owner];
    {
      std::lock_guard<std::mutex> hold(worker.mutex);
      piece.done = false;
      piece.owner = owner;
      worker.queue.push_back(&piece);
    }
    worker.wake.notify_one();
  }

  // Returns when `piece` is laid out: by this thread when its owner has no
  // thread (none started yet, or the system gave none).
  void Finish(Piece& piece) {
    Worker& worker = *workers_[piece.owner];
    std::unique_lock<std::mutex> hold(worker.mutex);
    if (!worker.thread.joinable()) {
      auto queued = std::find(worker.queue.begin(), worker.queue.end(), &piece);
      if (queued != worker.queue.end()) {
        worker.queue.erase(queued);
        hold.unlock();
        piece.Lay();
        return;
      }
    }
    worker.done.wait(hold, [&] { return piece.done; });
  }

 private:
  struct Worker {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<Piece*> queue;  // in the order of the stream
    bool stop = false;
    std::thread thread;
  };

  static void Work(Worker& worker) {
    for (;;) {
      Piece* piece = nullptr;
      {
        std::unique_lock<std::mutex> hold(worker.mutex);
        worker.wake.wait(hold, [&] { return worker.stop || !worker.queue.empty(); });
        if (worker.stop) return;
        piece = worker.queue.front();
        worker.queue.pop_front();
      }
      piece->Lay();
      {
        std::lock_guard<std::mutex> hold(worker.mutex);
        piece->done = true;
      }
      worker.done.notify_one();  // only the job's thread waits
    }
  }

  std::vector<std::unique_ptr<Worker>> workers_;
};

constexpr std::size_t kPiecesPerWorker = 3;
constexpr std::size_t kFirstPieceBytes = std::size_t{1} << 16;

// The next piece of `text` from `at`: about `size` bytes, cut after the last
// form feed within them (or the first after them, or at the end).
std::string_view NextPiece(std::string_view text, std::size_t& at, std::size_t size) {
  const std::size_t from = at;
  std::size_t cut = text.size();
  if (text.size() - from > size) {
    std::size_t ff = text.substr(from, size).rfind('\f');
    if (ff != std::string_view::npos) {
      cut = from + ff + 1;
    } else if ((ff = text.find('\f', from + size)) != std::string_view::npos) {
      cut = ff + 1;
    }
  }
  at = cut;
  return text.substr(from, cut - from);
}

}  // namespace

int StrokeWeightOf(int darkness) { return darkness >= 0 && darkness <= 3 ? 2 * darkness : kDefaultStrokeWeight; }

PclWork DefaultPclWork() {
  // The writing thread and up to three beside it, on the cores the process
  // may use: the kernel's copy of the output bounds the job before more
  // would help (a fourth only adds its start and its pieces' memory), and
  // one core lays the pages out alone. Pieces of half a megabyte: each
  // costs the writing thread a wake-up of its worker, so much smaller ones
  // cost more than they save, while larger ones touch more memory, which
  // the job faults in and gives back.
  const unsigned cores = os::UsableCores();
  return {std::size_t{1} << 19, static_cast<int>(std::clamp(cores, 1u, 4u)) - 1};
}

void PclPrintFile(const std::filesystem::path& prn, const std::filesystem::path& pcl, char layout, bool legal,
                  bool duplex, int stroke_weight) {
  PclPrintFile(prn, pcl, layout, legal, duplex, stroke_weight, DefaultPclWork());
}

namespace {
// The stream of `in` into `out`, which the caller closes.
void WritePclStream(const MappedFile& in, OutFile& out, const PclLayout* l, bool legal, bool duplex, int stroke_weight,
                    const PclWork& work) {
  const std::string_view text = in.bytes();
  const int per_column = legal ? l->lines_legal : l->lines_letter;
  const std::size_t piece_bytes = std::max<std::size_t>(work.piece_bytes, 1);
  if (work.workers <= 0 || text.size() <= piece_bytes) {
    PclPageWriter writer(&out, *l, legal, duplex, stroke_weight);
    PageLayer pages{per_column, {}};
    pages.lines.reserve(kMaxPageLines);
    pages.Lay(text, writer);
    writer.Flush();
    return;
  }
  // Pieces are laid out ahead by the workers while this thread writes the
  // streams in order; a few per worker are in flight, each used again once
  // written, so the memory stays a few pieces' worth. Piece k always goes to
  // worker k mod workers. The pieces are all made before the workers start:
  // making one maps memory, which would wait on the workers' page faults.
  const std::size_t slots = kPiecesPerWorker * static_cast<std::size_t>(work.workers);
  const std::size_t capacity = piece_bytes + piece_bytes / 2 + 4096;  // a stream is a little longer than its text
  std::vector<std::unique_ptr<Piece>> pieces;
  for (std::size_t i = 0; i < slots; ++i)
    pieces.push_back(std::make_unique<Piece>(*l, legal, duplex, stroke_weight, per_column, capacity));
  LayoutPool pool(work.workers);  // after the pieces: its threads are joined before the pieces go
  std::size_t at = 0, added = 0, written = 0;
  for (;;) {
    while (at < text.size() && added - written < slots) {
      Piece& piece = *pieces[added % slots];
      // Short first pieces, each twice the one before: the writing starts as
      // soon as it can, and never waits long for the next piece.
      const std::size_t ramp = added < 16 ? kFirstPieceBytes << added : piece_bytes;
      piece.text = NextPiece(text, at, std::min(piece_bytes, ramp));
      piece.file = &in;
      piece.writer.Clear();
      piece.error = nullptr;
      pool.Add(piece, added % static_cast<std::size_t>(work.workers));
      if (++added == 2) pool.Start();
    }
    if (written == added) break;
    Piece& head = *pieces[written % slots];
    pool.Finish(head);
    if (head.error) std::rethrow_exception(head.error);
    out.Write(head.writer.Output());
    ++written;
  }
}
}  // namespace

void PclPrintFile(const std::filesystem::path& prn, const std::filesystem::path& pcl, char layout, bool legal,
                  bool duplex, int stroke_weight, const PclWork& work) {
  const PclLayout* l = LayoutFor(layout);
  if (!l) return;
  if (stroke_weight < 0 || stroke_weight > 9) stroke_weight = kDefaultStrokeWeight;  // one digit, never a sign
  MappedFile in(prn);
  OutFile out(pcl);
  WritePclStream(in, out, l, legal, duplex, stroke_weight, work);
  out.Close();
}

void PclWriteFile(const std::filesystem::path& prn, const std::filesystem::path& target, char layout, bool legal,
                  bool duplex) {
  const PclLayout* l = LayoutFor(layout);
  if (!l) return;
  MappedFile in(prn);
  ReplaceFile out(target);
  WritePclStream(in, out, l, legal, duplex, kDefaultStrokeWeight, DefaultPclWork());
  out.CommitUnsynced();
}

}  // namespace pm
