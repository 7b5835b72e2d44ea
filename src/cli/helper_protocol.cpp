/*
 * Turns a list of fields into one TAB-separated line and back, escaping TABs and line breaks
 * inside a field so that they cannot split it.
 */
#include "cli/helper_protocol.h"

namespace pm::cli {

std::string EncodeFields(const std::vector<std::string_view>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    for (char c : fields[i]) {
      switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
      }
    }
  }
  line += '\n';
  return line;
}

std::vector<std::string> DecodeFields(std::string_view line) {
  // Starting with one field makes an empty line decode to one empty field, not to none.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      // Any other escaped character stands for itself, which also covers the doubled backslash.
      const char e = line[++i];
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace pm::cli
