#include "textio/command.h"

#include "base/error.h"

namespace quibol {

namespace {

// Gives the screen back to the program however the child's run ends.
class ChildRuns {
 public:
  explicit ChildRuns(const AroundChild& screen) : screen_(screen) { screen_.before(); }
  ~ChildRuns() { screen_.after(); }
  ChildRuns(const ChildRuns&) = delete;
  ChildRuns& operator=(const ChildRuns&) = delete;

 private:
  const AroundChild& screen_;
};

}  // namespace

int run_command(ProcessEnvironment& processes, const Text& command_line,
                const AroundChild& screen) {
  std::string interpreter =
      processes.variable("QUIBOL_COMSPEC").value_or(processes.default_interpreter());
  interpreter.erase(0, interpreter.find_first_not_of(' '));
  if (interpreter.empty()) {
    raise(Error(ErrorKind::illegal_argument, "COMSPEC is not set")
              .doing("run the command interpreter")
              .because("COMSPEC is not set; point it at quibol-cmd"));
  }

  // DOS had to hand the program's spare memory back to the system for the
  // time the child ran; a host process has nothing of the kind to give back.
  const ChildRuns child(screen);
  return processes.run_program(interpreter, {"/C", command_line.substr(0, max_command_length)});
}

}  // namespace quibol
