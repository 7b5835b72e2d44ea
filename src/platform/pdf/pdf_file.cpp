#include "platform/pdf/pdf_file.h"

#include <libdeflate.h>

#include <cstdio>

#include "print/canvas.h"

namespace pm {

namespace {

// Pages under one leaf of the page tree, and nodes under one inner node: far
// below the 8191 entries an array may hold in common readers, and few levels
// at any size (three levels reach sixteen million pages).
constexpr std::size_t kPagesPerLeaf = 256;
constexpr std::size_t kKidsPerNode = 256;

// Page content is report text: libdeflate's fastest level compresses it to
// under a third of its size at twice the speed of zlib's fastest and three
// and a half times that of zlib's default, whose files are only 6 % smaller
// (see README, "Speed").
constexpr int kCompressionLevel = 1;

std::string Ref(int id) { return std::to_string(id) + " 0 R"; }

}  // namespace

PdfFile::PdfFile(OutFile& out) : out_(out) {
  zip_ = libdeflate_alloc_compressor(kCompressionLevel);
  if (!zip_) throw PrinterError("The PDF writer cannot compress.");
  // A binary comment tells transfer programs the file is not text.
  Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  root_pages_ = Reserve();
}

PdfFile::~PdfFile() { libdeflate_free_compressor(zip_); }

void PdfFile::Put(std::string_view bytes) {
  out_.Write(bytes);
  written_ += bytes.size();
}

int PdfFile::Reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size());
}

void PdfFile::Begin(int id) {
  offsets_[static_cast<std::size_t>(id - 1)] = written_;
  char head[32];
  const int n = std::snprintf(head, sizeof head, "%d 0 obj\n", id);
  Put(std::string_view(head, static_cast<std::size_t>(n)));
}

void PdfFile::Object(int id, std::string_view body) {
  Begin(id);
  Put(body);
  Put("\nendobj\n");
}

void PdfFile::Stream(int id, std::string_view data, std::string_view dict) {
  packed_.resize(libdeflate_zlib_compress_bound(zip_, data.size()));
  const std::size_t size = libdeflate_zlib_compress(zip_, data.data(), data.size(), packed_.data(), packed_.size());
  if (size == 0) throw PrinterError("The PDF writer cannot compress.");
  packed_.resize(size);
  Begin(id);
  Put("<</Length " + std::to_string(packed_.size()) + "/Filter/FlateDecode");
  Put(dict);
  Put(">>stream\n");
  Put(packed_);
  Put("\nendstream\nendobj\n");
}

PdfFile::PageIds PdfFile::AddPage() {
  if (pages_.size() % kPagesPerLeaf == 0) leaves_.push_back(Reserve());
  pages_.push_back(Reserve());
  return {pages_.back(), leaves_.back()};
}

void PdfFile::Finish(int info) {
  // Bottom up: the leaves over the pages, then levels of nodes over nodes
  // until one level fits in the root.
  struct Node {
    int id;
    std::vector<int> kids;
    std::size_t count;  // pages below
  };
  std::vector<Node> level;
  for (std::size_t i = 0; i < leaves_.size(); ++i) {
    Node leaf{leaves_[i], {}, 0};
    for (std::size_t p = i * kPagesPerLeaf; p < pages_.size() && p < (i + 1) * kPagesPerLeaf; ++p)
      leaf.kids.push_back(pages_[p]);
    leaf.count = leaf.kids.size();
    level.push_back(std::move(leaf));
  }
  auto write_level = [&](std::vector<Node>& nodes, const std::vector<int>& parents, std::size_t per_parent) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      std::string body = "<</Type/Pages/Parent " + Ref(parents[i / per_parent]) + "/Count " +
                         std::to_string(nodes[i].count) + "/Kids[";
      for (int kid : nodes[i].kids) body += Ref(kid) + " ";
      body.back() = ']';
      Object(nodes[i].id, body + ">>");
    }
  };
  while (level.size() > kKidsPerNode) {
    std::vector<Node> upper;
    std::vector<int> ids;
    for (std::size_t i = 0; i < level.size(); i += kKidsPerNode) {
      Node node{Reserve(), {}, 0};
      for (std::size_t k = i; k < level.size() && k < i + kKidsPerNode; ++k) {
        node.kids.push_back(level[k].id);
        node.count += level[k].count;
      }
      ids.push_back(node.id);
      upper.push_back(std::move(node));
    }
    write_level(level, ids, kKidsPerNode);
    level = std::move(upper);
  }
  write_level(level, std::vector<int>{root_pages_}, level.size() + 1);
  std::string root = "<</Type/Pages/Count " + std::to_string(pages_.size()) + "/Kids[";
  for (const Node& node : level) root += Ref(node.id) + " ";
  if (level.empty()) root += ' ';
  root.back() = ']';
  Object(root_pages_, root + ">>");
  const int catalog = Reserve();
  Object(catalog, "<</Type/Catalog/Pages " + Ref(root_pages_) + ">>");

  const std::uint64_t xref = written_;
  Put("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
  std::string entries;
  char entry[24];
  for (std::uint64_t at : offsets_) {
    // Each entry is exactly 20 bytes, its end of line two of them.
    std::snprintf(entry, sizeof entry, at ? "%010llu 00000 n \n" : "%010llu 65535 f \n",
                  static_cast<unsigned long long>(at));
    entries += entry;
    if (entries.size() >= 1 << 16) {
      Put(entries);
      entries.clear();
    }
  }
  Put(entries);
  Put("trailer\n<</Size " + std::to_string(offsets_.size() + 1) + "/Root " + Ref(catalog) +
      (info ? "/Info " + Ref(info) : std::string()) + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}

}  // namespace pm
