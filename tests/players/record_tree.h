// A player record in a temporary tree, read and written through the host's
// files behind a FaultHost.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "players/record.h"
#include "support/crlf.h"
#include "support/fault_host.h"
#include "support/temp_tree.h"
#include "textio/text_files.h"

namespace quibol {

inline const std::vector<std::string> current_record = {
    "Jane Player", "JP", "25", "14", "3.5", "-2", "11", "4", "2", "1", "0", "0", "0", "", "0",
};

inline std::vector<std::string> first_lines(
    int count, const std::vector<std::string>& lines = current_record) {
  return {lines.begin(), lines.begin() + count};
}

class RecordTest : public ::testing::Test {
 protected:
  void store(const std::string& bytes) const { tree.write("17.DAT", bytes); }
  std::string stored() const { return tree.read("17.DAT"); }

  // Replaces the record with the values, as /U does.
  void rewrite(const std::vector<Text>& values, const Midway& midway = {}) {
    Replacement record = files.replace(path);
    write_record(record, values, midway);
    record.commit();
  }

  TempTree tree;
  std::unique_ptr<FileSystem> host = make_host_file_system();
  FaultHost fs{*host};
  TextFiles files{fs, DosPaths(fs, fs)};
  const NamedPath path = files.name(DosPath(tree.host("17.DAT")));
};

}  // namespace quibol
