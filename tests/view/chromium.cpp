#include "view/chromium.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quibol {

namespace {

// How long the browser may take to answer, on a machine as loaded as it
// gets: only a bound on waiting, never a measure.
constexpr int answer_wait_ms = 60000;

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool has(const json::Value& value, const std::string& member) {
  return value.type == json::Value::Type::object && value.members.count(member) > 0;
}

const json::Value& member(const json::Value& value, const std::string& name) {
  static const json::Value none;
  return has(value, name) ? value.members.at(name) : none;
}

}  // namespace

Chromium::Chromium(const std::string& program, const std::string& profile) {
  int to_browser[2];
  int from_browser[2];
  if (::pipe2(to_browser, O_CLOEXEC) != 0 || ::pipe2(from_browser, O_CLOEXEC) != 0) {
    problems_ = "no pipes for the browser";
    return;
  }
  log_path_ = profile + ".log";
  std::vector<std::string> args = {program,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile,
                                   "--remote-debugging-pipe"};
  if (::geteuid() == 0)
    args.push_back("--no-sandbox");
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int log = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The protocol's pipes are the child's descriptors 3 and 4.
    const int commands = ::dup(to_browser[0]);
    const int answers = ::dup(from_browser[1]);
    ::dup2(commands, 3);
    ::dup2(answers, 4);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(log >= 0 ? log : null, 1);
    ::dup2(log >= 0 ? log : null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (log >= 0)
    ::close(log);
  ::close(to_browser[0]);
  ::close(from_browser[1]);
  commands_ = to_browser[1];
  answers_ = from_browser[0];
  if (pid_ < 0) {
    problems_ = "the browser could not be started";
    return;
  }
  started_ = !call("Browser.getVersion", "{}").is_null();
}

Chromium::~Chromium() {
  if (pid_ > 0) {
    if (started_)
      call("Browser.close", "{}");
    ::close(commands_);
    int status = 0;
    for (int waited = 0; ::waitpid(pid_, &status, WNOHANG) == 0; waited += 50) {
      if (waited >= answer_wait_ms) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      ::usleep(50 * 1000);
    }
    ::close(answers_);
  }
}

std::string Chromium::log() const {
  std::ifstream in(log_path_);
  std::ostringstream text;
  text << problems_ << "\n" << in.rdbuf();
  return text.str();
}

bool Chromium::read_messages(int timeout_ms) {
  pollfd ready{answers_, POLLIN, 0};
  if (::poll(&ready, 1, timeout_ms) <= 0)
    return false;
  char buffer[65536];
  const ssize_t got = ::read(answers_, buffer, sizeof buffer);
  if (got <= 0)
    return false;
  pending_.append(buffer, static_cast<std::size_t>(got));
  for (std::size_t end; (end = pending_.find('\0')) != std::string::npos;) {
    messages_.push_back(json::parse(pending_.substr(0, end)));
    pending_.erase(0, end + 1);
  }
  return true;
}

json::Value Chromium::call(const std::string& method, const std::string& params,
                           const std::string& session) {
  const int id = next_id_++;
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + json_string(method) +
                        ",\"params\":" + params;
  if (!session.empty())
    message += ",\"sessionId\":" + json_string(session);
  message += "}";
  message.push_back('\0');
  for (std::size_t sent = 0; sent < message.size();) {
    const ssize_t put = ::write(commands_, message.data() + sent, message.size() - sent);
    if (put <= 0) {
      problems_ += "the browser took no command " + method + "\n";
      return {};
    }
    sent += static_cast<std::size_t>(put);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_wait_ms);
  for (;;) {
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
      if (member(*it, "id").number == id) {
        json::Value answer = *it;
        messages_.erase(it);
        if (has(answer, "error"))
          problems_ += method + ": " + member(member(answer, "error"), "message").string + "\n";
        return member(answer, "result");
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_messages(static_cast<int>(left.count()))) {
      problems_ += "no answer to " + method + "\n";
      return {};
    }
  }
}

bool Chromium::wait_for_event(const std::string& method, const std::string& session) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_wait_ms);
  for (;;) {
    for (const json::Value& message : messages_) {
      if (member(message, "method").string == method &&
          member(message, "sessionId").string == session)
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_messages(static_cast<int>(left.count()))) {
      problems_ += "no " + method + "\n";
      return false;
    }
  }
}

PageVisit Chromium::visit(const std::string& url, int width, bool less_motion,
                          const std::string& script) {
  PageVisit visit;
  const std::string target =
      member(call("Target.createTarget", "{\"url\":\"about:blank\"}"), "targetId").string;
  const std::string session =
      member(call("Target.attachToTarget",
                  "{\"targetId\":" + json_string(target) + ",\"flatten\":true}"),
             "sessionId")
          .string;
  if (session.empty())
    return visit;
  for (const char* domain : {"Page", "Network", "Runtime", "Log"})
    call(std::string(domain) + ".enable", "{}", session);
  call("Emulation.setDeviceMetricsOverride",
       "{\"width\":" + std::to_string(width) +
           ",\"height\":800,\"deviceScaleFactor\":1,\"mobile\":true}",
       session);
  call("Emulation.setEmulatedMedia",
       std::string("{\"features\":[{\"name\":\"prefers-reduced-motion\",\"value\":\"") +
           (less_motion ? "reduce" : "no-preference") + "\"}]}",
       session);
  messages_.clear();
  call("Page.navigate", "{\"url\":" + json_string(url) + "}", session);
  visit.loaded = wait_for_event("Page.loadEventFired", session);
  const json::Value evaluated =
      call("Runtime.evaluate",
           "{\"expression\":" + json_string(script) + ",\"returnByValue\":true}", session);
  const json::Value& value = member(member(evaluated, "result"), "value");
  if (value.type == json::Value::Type::string)
    visit.report = json::parse(value.string);
  else
    problems_ += "the script returned no text\n";
  for (const json::Value& message : messages_) {
    if (member(message, "sessionId").string != session)
      continue;
    const std::string& method = member(message, "method").string;
    const json::Value& params = member(message, "params");
    if (method == "Network.requestWillBeSent") {
      visit.fetched.push_back(member(member(params, "request"), "url").string);
    } else if (method == "Runtime.consoleAPICalled") {
      visit.console.push_back(member(params, "type").string);
    } else if (method == "Runtime.exceptionThrown") {
      visit.console.push_back(member(member(params, "exceptionDetails"), "text").string);
    } else if (method == "Log.entryAdded") {
      visit.console.push_back(member(member(params, "entry"), "text").string);
    }
  }
  call("Target.closeTarget", "{\"targetId\":" + json_string(target) + "}");
  return visit;
}

}  // namespace quibol
