// A version 1.4 installation in a temporary tree, as the upgrade finds it:
// drive C is the tree, the Wildcat home is C:\WILDCAT\ (the current
// directory of a run) and the data directory C:\WILDCAT\QUIBOL\.
#pragma once

#include <string>
#include <vector>

#include "support/crlf.h"
#include "support/temp_tree.h"

namespace quibol {

inline const std::string data_directory = "C:\\WILDCAT\\QUIBOL\\";

// A legacy record: name, alias and eleven numbers.
std::vector<std::string> legacy_record(const std::string& name);
// The same with Bytes Banked and the reserved line as the upgrade adds them.
std::vector<std::string> upgraded_record(const std::vector<std::string>& legacy);

// QUIBOL.CFG as the upgrade writes it: lines 1-3 of the old file ("30", "Y"
// for the time bank here), the three answers and the fixed lines.
std::string upgraded_config(const std::string& bulk_flag, const std::string& bulk_time,
                            const std::string& period,
                            const std::string& directory = data_directory);

struct Installation {
  Installation();

  std::string home() const { return tree.host("WILDCAT"); }
  std::string drive() const { return tree.host(); }
  // A file of the data directory, relative to the tree.
  static std::string data(const std::string& name) { return "WILDCAT/QUIBOL/" + name; }

  // The three lines of a version 1.4 QUIBOL.CFG.
  void write_old_config(const std::string& directory = data_directory) const;
  std::string config() const { return tree.read("WILDCAT/QUIBOL.CFG"); }
  void write_record(const std::string& id, const std::vector<std::string>& lines) const;
  std::string record(const std::string& id) const { return tree.read(data(id + ".DAT")); }

  TempTree tree;
};

}  // namespace quibol
