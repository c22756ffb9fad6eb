// The two bulletins as the period close's own writer writes them: the
// winner's of a week and the no-winner bulletin with its block-letter
// banner.
#pragma once

#include <string>

namespace quibol {

// Ray Castellano wins the week ending 12-22-2026 with a score of 18 and 30
// minutes of bulk time.
std::string closed_winner_bulletin();
// The no-winner bulletin with 30 minutes of bulk time.
std::string closed_no_winner_bulletin();

}  // namespace quibol
