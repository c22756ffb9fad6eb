// Debian's Chromium, headless, driven through its DevTools protocol on a
// pair of pipes (no network, not even the loopback): a page visited in a
// window of a given width, with every request it made, every message on its
// console and what a script run in it once it has loaded returned.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "check/json.h"

namespace quibol {

struct PageVisit {
  bool loaded = false;
  std::vector<std::string> fetched;  // the URL of every request, the page's own included
  std::vector<std::string> console;  // every message and exception on its console
  json::Value report;                // the JSON the script returned
};

class Chromium {
 public:
  // Starts the browser with a fresh profile in `profile`, started as the
  // machine's own notes have it: headless, without its background network
  // and updates, and without its sandbox only when run as root, where it
  // refuses to start with it.
  Chromium(const std::string& program, const std::string& profile);
  ~Chromium();
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  bool started() const { return started_; }
  // What the browser wrote on its standard error, and what went wrong here.
  std::string log() const;

  // Loads the page in a new tab `width` pixels wide, as a phone shows it,
  // asking for less motion or not, and runs the script once it has loaded.
  PageVisit visit(const std::string& url, int width, bool less_motion, const std::string& script);

 private:
  // Sends a command and waits for its answer; the events that come
  // meanwhile are kept. A null value when no answer came.
  json::Value call(const std::string& method, const std::string& params,
                   const std::string& session = {});
  // Waits for the event; false when it did not come.
  bool wait_for_event(const std::string& method, const std::string& session);
  bool read_messages(int timeout_ms);

  pid_t pid_ = -1;
  int commands_ = -1;  // the browser reads its commands from this pipe
  int answers_ = -1;   // and writes its answers and events to this one
  bool started_ = false;
  int next_id_ = 1;
  std::string pending_;  // bytes of a message not whole yet
  std::vector<json::Value> messages_;
  std::string log_path_;
  std::string problems_;
};

}  // namespace quibol
