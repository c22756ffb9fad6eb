// The texts the operations end on, as the fault tests expect them.
#pragma once

#include <string>

namespace quibol::endings {

// /R
inline const std::string no_config = "*ERROR* No QUIBOL.CFG or you need to use the /U option!";
inline const std::string after_setup = "Unknown Error after Setup!";
// The winner's record could not take the award.
inline std::string award_failed_for(int id) {
  return "*ERROR* Could not add the bulk time to C:\\WILDCAT\\QUIBOL\\" + std::to_string(id) +
         ".DAT!";
}
inline const std::string award_failed = award_failed_for(23);
inline const std::string bulletin_failed =
    "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL!";
inline const std::string history_failed =
    "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\QUIBOL.HIS!";
// A record that could not be staged.
inline std::string record_failed(int id) {
  return "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\" + std::to_string(id) + ".DAT!";
}
// The commit, or what follows it.
inline const std::string commit_failed = "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\!";
// /U
inline const std::string config_missing = "QUIBOL.CFG was not found!";
inline const std::string listing_missing = "QUIBOL.TMP was not found!";
// A record the conversion could not read or write for a failure of the system.
inline std::string convert_failed(int id) {
  return "*ERROR* Could not convert C:\\WILDCAT\\QUIBOL\\" + std::to_string(id) + ".DAT!";
}
inline const std::string index_unread = "*ERROR* Could not read C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX!";
// A data directory with a character no DOS name may hold.
inline const std::string path_not_dos = "*ERROR* QUIBOL DIR path is not a DOS path!";
// /N
inline const std::string config_unwritten = "*ERROR* Could not write QUIBOL.CFG!";
inline const std::string status_unwritten =
    "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\WINNER.DAT!";
// /B
inline const std::string list_written = "You may use a File LISTer to view PLAYERS.LST";

// The exit status of a run that ends on the message at the row (0: the empty
// screen): 0 for the screens that mean the job is done, 1 for every other.
inline int status_of_ending(int row, const std::string& message) {
  return (message == "Done!" && row != 0) || message == list_written ? 0 : 1;
}

}  // namespace quibol::endings
