// A PDF file written as it is made: each object goes to the file when it is
// complete, and only what the end of the file needs is kept (each object's
// offset and each page's number, a few bytes a page). Objects may be named
// before they are written, so a page can point to its fonts and its parent
// in the page tree before either exists. The page tree is written at the
// end, balanced, with no more than a few hundred entries in any one node, so
// a document of any number of pages stays within every reader's limits.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/files.h"

struct libdeflate_compressor;

namespace pm {

class PdfFile {
 public:
  // Writes the header to `out`, which must outlive this object.
  explicit PdfFile(OutFile& out);
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // A new object number, for an object written later.
  int Reserve();
  // Writes object `id` with the dictionary, array or other value `body`.
  void Object(int id, std::string_view body);
  // Writes object `id` as a stream of `data`, compressed; `dict` holds the
  // entries besides its length and filter.
  void Stream(int id, std::string_view data, std::string_view dict = {});

  // The number of the next page object and of its parent in the page tree;
  // the page is written by the caller with that parent.
  struct PageIds {
    int page, parent;
  };
  PageIds AddPage();
  int page_count() const { return static_cast<int>(pages_.size()); }

  // Writes the page tree, the catalogue, the cross-reference table and the
  // trailer with the information dictionary `info` (an object written
  // already, or 0). Objects reserved and never written are listed as free.
  void Finish(int info);

  // Bytes written so far.
  std::uint64_t size() const { return written_; }

 private:
  void Put(std::string_view bytes);
  void Begin(int id);

  OutFile& out_;
  std::uint64_t written_ = 0;
  std::vector<std::uint64_t> offsets_;  // per object number less one; 0 while not written
  int root_pages_;
  std::vector<int> pages_;   // page object numbers in order
  std::vector<int> leaves_;  // page tree nodes over kPagesPerLeaf pages each
  libdeflate_compressor* zip_;
  std::string packed_;
};

}  // namespace pm
