// Pipe colour codes, as Mystic, Renegade, ENiGMA and their family read them:
// "|" and two digits, |00 to |15 the foreground, |16 to |23 the background
// and |24 to |31 the background with the blink bit (the "iCE" codes, which
// blink where the terminal blinks); Mystic's |CL clears the screen and |PA
// pauses. The names are written as their text. Code page 437.
#pragma once

#include "view/coded_stream.h"

namespace quibol {

class PipeWriter final : public CodedStream {
 public:
  explicit PipeWriter(Output& out);

 private:
  void write_attribute(unsigned char attribute) override;
};

}  // namespace quibol
