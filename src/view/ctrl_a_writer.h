// Synchronet's Ctrl-A codes (.msg, .asc): a Ctrl-A (byte 1) and one
// character. For an attribute: N (normal: light grey on black, neither
// bright nor blinking), the foreground's colour letter (K black, R red,
// G green, Y yellow, B blue, M magenta, C cyan, W white), H for the bright
// foregrounds, I for the blink bit and the background's digit (0-7 in the
// same order); L clears the screen, P pauses. @FIRST@ and @SYSOP@ are
// Synchronet's own @-codes for the caller's first name and the sysop's
// name, and stay codes. Code page 437.
#pragma once

#include "view/coded_stream.h"

namespace quibol {

class CtrlAWriter final : public CodedStream, public NameCodes {
 public:
  explicit CtrlAWriter(Output& out);
  void name(CallerName which) override;

 private:
  void write_attribute(unsigned char attribute) override;
};

}  // namespace quibol
