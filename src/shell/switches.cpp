/*
 * Pairs each switch, in upper case to equal the upper-cased command tail, with its operation; "/?"
 * is matched elsewhere.
 */
#include "shell/switches.h"

#include "config/install.h"
#include "ops/period_close.h"
#include "ops/players_list.h"
#include "ops/upgrade.h"

namespace quibol {

const std::vector<Switch>& program_switches() {
  // Static, so the returned reference outlives the call.
  static const std::vector<Switch> switches = {
      {"/R", run_period_close},
      {"/U", run_upgrade},
      {"/N", run_install},
      {"/B", run_players_list},
  };
  return switches;
}

}  // namespace quibol
