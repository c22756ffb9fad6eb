// The lines of the program's text files, each ended by CR LF.
#pragma once

#include <string>
#include <vector>

namespace quibol {

// Every line followed by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);
// The lines of a text file ending in CR LF; a test fails on anything after
// the last CR LF.
std::vector<std::string> split_crlf(const std::string& bytes);

}  // namespace quibol
