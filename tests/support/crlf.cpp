/*
 * Joins lines into CR LF text and splits such text back into lines.
 */
#include "support/crlf.h"

#include <gtest/gtest.h>

namespace quibol {

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> split_crlf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << bytes.substr(start);
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    // Steps over both bytes, so "a\r\nb\r\n" ends at offset 6 with two lines and no empty third.
    start = end + 2;
  }
  return lines;
}

}  // namespace quibol
