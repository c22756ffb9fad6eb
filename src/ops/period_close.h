// The /R switch: ends one game period.
#pragma once

#include "run/ending.h"
#include "run/services.h"

namespace quibol {

// Scores every player of the index, resets every player's period statistics
// (name, alias, Banked Time and Bytes Banked stay), adds the bulk time to the
// winner's Banked Time and writes QUIBOL.BUL: the winner bulletin, or the
// no-winner bulletin when nobody scored above 0. The close is all or
// nothing (ops/close_transaction.h).
Ending run_period_close(Services& run);

}  // namespace quibol
