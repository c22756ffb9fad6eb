// What the host's endings by a signal or a console event share, whatever
// the host: the drawing thread's frame let out whole first.
#pragma once

namespace quibol {

// Stops the drawing thread from beginning another frame and waits for one
// it has begun, for a second at most: a terminal that takes no more bytes
// is not waited for longer. Safe to call from a signal handler.
void end_drawing();

}  // namespace quibol
