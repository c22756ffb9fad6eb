#include "view/closed_bulletins.h"

#include "ops/bulletin.h"
#include "textio/text_files.h"

namespace quibol {

std::string closed_winner_bulletin() {
  const WinnerBulletin bulletin{"W",  "12-22-2026",
                                "30", "Ray Castellano",
                                "18", {"31", "31", "141", "13", "9", "6", "2", "1", "0", "0"}};
  TextInMemory file;
  write_winner_bulletin(file, bulletin);
  return file.bytes();
}

std::string closed_no_winner_bulletin() {
  TextInMemory file;
  write_no_winner_bulletin(file, "30");
  return file.bytes();
}

}  // namespace quibol
