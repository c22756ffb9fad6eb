/*
 * Builds the starting files and the expected files of an upgrade as lists of lines, which are
 * joined with CRLF ends so that a test can compare whole files byte for byte.
 */
#include "upgrade/installation.h"
#include "support/config_file.h"

namespace quibol {

std::vector<std::string> legacy_record(const std::string& name) {
  return {name, name + " alias", "25", "14", "3.5", "-2", "11", "4", "2", "1", "0", "0", "1"};
}

std::vector<std::string> upgraded_record(const std::vector<std::string>& legacy) {
  std::vector<std::string> lines = legacy;
  lines.push_back("0");
  lines.push_back("0");
  return lines;
}

std::string upgraded_config(const std::string& bulk_flag, const std::string& bulk_time,
                            const std::string& period, const std::string& directory) {
  return crlf_lines(config_file_lines({directory, "30", "Y", bulk_flag, bulk_time, period}));
}

Installation::Installation() {
  tree.make_directory("WILDCAT/QUIBOL");
}

void Installation::write_old_config(const std::string& directory) const {
  tree.write("WILDCAT/QUIBOL.CFG", crlf_lines({directory, "30", "Y"}));
}

void Installation::write_record(const std::string& id,
                                const std::vector<std::string>& lines) const {
  tree.write(data(id + ".DAT"), crlf_lines(lines));
}

}  // namespace quibol
