// The floor for the PCL page writer: a streaming writer that reads the print
// file in blocks and sends, per page, the escape header, then for each line
// an absolute cursor position and the line's text, and a form feed at each
// page break. It lays out one column at a fixed pitch: no blocks, no column
// split, no line or page limits.
//
//   baseline-pcl PRNFILE PCLFILE
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char kHeader[] =
    "\x1b"
    "E"
    "\x1b&l1O"
    "\x1b(s0p16.67h8.50v0s2b0T"
    "\x1b(10U";

char* PutNumber(char* p, int v) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: baseline-pcl PRNFILE PCLFILE\n", stderr);
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  FILE* out = std::fopen(argv[2], "wb");
  if (!in || !out) return 1;
  static char buffer[1 << 20];
  std::string pending;  // output, written a large block at a time
  pending.reserve(2 << 20);
  int y = 90;
  bool page_open = false, line_open = false;
  auto open_line = [&] {
    if (!page_open) pending.append(kHeader, sizeof kHeader - 1);
    page_open = line_open = true;
    char move[32] = "\x1b&a0";
    char* p = PutNumber(move + 4, y);
    *p++ = 'v';
    *p++ = '0';
    p = PutNumber(p, 180);
    *p++ = 'H';
    pending.append(move, p - move);
    y += 60;
  };
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\r') {
        if (!line_open) open_line();
        line_open = false;
      } else if (c == '\f') {
        if (page_open)
          pending.append(
              "\f\x1b"
              "E",
              3);
        page_open = line_open = false;
        y = 90;
      } else if (c != '\n') {
        if (!line_open) open_line();
        pending.push_back(c);
      }
    }
    std::fwrite(pending.data(), 1, pending.size(), out);
    pending.clear();
  }
  if (page_open)
    pending.append(
        "\f\x1b"
        "E",
        3);
  std::fwrite(pending.data(), 1, pending.size(), out);
  std::fclose(out);
  std::fclose(in);
  return 0;
}
