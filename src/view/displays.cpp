#include "view/displays.h"

#include <string>

#include "console/screen.h"

namespace quibol {

namespace {

// Every key with a character code answers a pause, as any key does for the
// caller; keys without one (arrows, function keys) pass unanswered.
std::string any_character_key() {
  std::string keys;
  for (int code = 1; code <= 0xFF; ++code)
    keys.push_back(static_cast<char>(code));
  return keys;
}

}  // namespace

void ConsoleDisplay::set_attribute(unsigned char attribute) {
  console_.set_colour(foreground_of(attribute) + (blinks(attribute) ? 16 : 0),
                      background_of(attribute));
}

void ConsoleDisplay::pause() {
  if (wait_at_pause_)
    console_.read_hot_key(any_character_key());
}

}  // namespace quibol
