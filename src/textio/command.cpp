#include "textio/command.h"

#include "textio/error.h"

namespace quibol {

namespace {

// Gives the console back to the program however the child's run ends.
class ChildTerminal {
 public:
  explicit ChildTerminal(Console& console) : console_(console) { console_.before_child(); }
  ~ChildTerminal() { console_.after_child(); }
  ChildTerminal(const ChildTerminal&) = delete;
  ChildTerminal& operator=(const ChildTerminal&) = delete;

 private:
  Console& console_;
};

}  // namespace

void run_command(FileSystem& fs, Console& console, const Text& command_line) {
  std::string interpreter = fs.environment("COMSPEC").value_or("");
  interpreter.erase(0, interpreter.find_first_not_of(' '));
  if (interpreter.empty())
    raise(Error(ErrorKind::illegal_argument, "COMSPEC is not set")
              .doing("run the command interpreter")
              .because("COMSPEC is not set; point it at quibol-cmd"));

  // DOS had to hand the program's spare memory back to the system for the
  // time the child ran; a host process has nothing of the kind to give back.
  const ChildTerminal terminal(console);
  fs.run_program(interpreter, {"/C", command_line.substr(0, max_command_length)});
}

}  // namespace quibol
