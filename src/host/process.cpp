// What every host's processes share: the program a child runs is named
// only by a name that passes check_name.
#include "host/process.h"

#include "host/names.h"
#include "host/sides.h"

namespace quibol {

namespace {

class CheckedEnvironment : public ProcessEnvironment {
 public:
  explicit CheckedEnvironment(std::unique_ptr<ProcessEnvironment> system)
      : system_(std::move(system)) {}

  std::optional<std::string> variable(const std::string& name) override {
    return system_->variable(name);
  }
  std::string default_interpreter() override { return system_->default_interpreter(); }
  void run_program(const std::string& program, const std::vector<std::string>& args) override {
    check_name("run", program);
    system_->run_program(program, args);
  }

 private:
  std::unique_ptr<ProcessEnvironment> system_;
};

}  // namespace

std::unique_ptr<ProcessEnvironment> make_process_environment() {
  return std::make_unique<CheckedEnvironment>(make_system_process_environment());
}

}  // namespace quibol
