// A FileSystem and a ProcessEnvironment that hand every call to others and
// fail the calls they have been told to fail, the way a disk, a directory or
// the system would:
//
//   FaultHost faults(*host);  // with no processes of its own to run
//   faults.add_fault({FaultOp::write, 3});                  // the 3rd write is short
//   faults.add_fault({FaultOp::rename, 1, "17.DAT"});       // the first rename onto 17.DAT
//   faults.add_fault({FaultOp::open, 1, "QUIBOL.BUL"});     // QUIBOL.BUL cannot be opened
//
// A failing write writes the first half of its bytes and reports that count,
// as a full disk does (writes of no bytes are let through and not counted);
// every other failure raises quibol::Error. Every call
// is kept in a journal, so a test can first count the calls of a clean run
// and then fail each one in turn.
//
// It can also cut the power: the n-th call throws PowerCut, which no handler
// of the program takes, and every call after it fails without reaching the
// file system below, whose state is then what the crash left.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "host/file_system.h"
#include "host/process.h"
#include "support/fake_processes.h"

namespace quibol {

enum class FaultOp {
  open,
  read,
  write,
  sync,
  truncate,
  size,
  seek,
  owner,
  set_owner,
  status,
  list,
  rename,
  remove,
  make_directory,
  batch_add,
  batch_sync,
  lock,
  lock_query,     // lock_is_held
  write_refusal,  // a failure is the refusal the call returns, not one it raises
  free_bytes,
  run_program,
};

const char* fault_op_name(FaultOp op);

struct Fault {
  Fault(FaultOp op, int nth = 1, std::string path_part = {}, bool lasting = false,
        std::optional<ErrorKind> kind = {})
      : op(op), nth(nth), path_part(std::move(path_part)), lasting(lasting), kind(kind) {}

  FaultOp op;
  // The n-th matching call fails, counting from 1 from the moment the fault
  // is added.
  int nth;
  // Only calls that name a path holding this text match (a rename matches by
  // either of its paths, a file operation by the path the file was opened
  // with, run_program by the program); empty matches every call. A text that
  // ends in "$" (but ".$$$") matches only the end of a path: "-3$" is the
  // third file a close staged.
  std::string path_part;
  // The n-th matching call and every later one fail: a disk that stays full.
  bool lasting;
  // What a failure other than a write raises; each operation has its own
  // usual kind when this is empty.
  std::optional<ErrorKind> kind;
};

// Thrown, instead of any quibol::Error, by every call beyond the limit set
// with limit_calls: no handler of the program takes it, so an operation that
// retries a failure for ever ends with it.
struct RunawayCalls : std::runtime_error {
  RunawayCalls() : std::runtime_error("the program kept calling the file system") {}
};

// Thrown by the call at which the power was cut.
struct PowerCut : std::runtime_error {
  PowerCut() : std::runtime_error("the power was cut") {}
};

struct FaultCall {
  FaultOp op;
  std::string path;
  std::string other_path;  // the target of a rename
  bool failed = false;
};

class FaultHost : public FileSystem, public ProcessEnvironment {
 public:
  // Without processes of its own, no variable is set and every program is
  // looked for on `base`.
  explicit FaultHost(FileSystem& base) : FaultHost(base, own_processes_) {}
  FaultHost(FileSystem& base, ProcessEnvironment& processes)
      : base_(base), own_processes_(base), processes_(processes) {}

  void add_fault(const Fault& fault);
  void clear_faults();
  // Calls after the first `limit` throw RunawayCalls.
  void limit_calls(std::size_t limit) { limit_ = limit; }
  // The call-th call from now (counting from 1) throws PowerCut, after
  // `at_cut` has run; every later call fails with the device error and does
  // nothing.
  void cut_power_at(std::size_t call, std::function<void()> at_cut = {});
  // Every call since construction or the last clear_journal, in order.
  const std::vector<FaultCall>& journal() const;
  void clear_journal();
  // Calls of `op` in the journal that name a path holding `path_part`.
  int count(FaultOp op, const std::string& path_part = {}) const;
  // Calls that were made to fail.
  int failures() const;
  // The journal as text, one call a line, for failure messages.
  std::string journal_text() const;
  // The files it opened that are open still.
  int open_files() const { return open_files_; }

  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override;
  std::optional<FileStatus> status(const std::string& path) override;
  void list(const std::string& directory, Listing listing,
            const std::function<void(const DirEntry&)>& visit) override;
  void remove_file(const std::string& path) override;
  void make_directory(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  std::unique_ptr<SyncBatch> sync_batch(const std::string& directory) override;
  std::optional<Error> write_refusal(const std::string& path, HostFile* opened) override;
  std::unique_ptr<HostLock> try_lock(const std::string& path) override;
  bool lock_is_held(const std::string& path) override;
  std::uint64_t free_bytes(const std::string& path) override;
  std::uint64_t random_number() override;
  std::string full_path(const std::string& path) override { return base_.full_path(path); }
  bool names_ignore_case() const override { return base_.names_ignore_case(); }
  std::optional<std::string> variable(const std::string& name) override;
  std::string default_interpreter() override { return processes_.default_interpreter(); }
  int run_program(const std::string& program, const std::vector<std::string>& args) override;
  Identity running_identity() override { return processes_.running_identity(); }
  Identity identity_of_owner_of(const std::string& directory) override {
    return processes_.identity_of_owner_of(directory);
  }
  std::string user_name(std::int64_t user) override { return processes_.user_name(user); }
  std::string drive_root(char letter) override { return processes_.drive_root(letter); }

  // Records the call; when it is to fail, gives the kind of its failure.
  // The files this file system opens report their calls here too.
  std::optional<ErrorKind> failure(FaultOp op, const std::string& path,
                                   const std::string& other_path = {});
  // Records the call and raises its failure when it is to fail.
  void check(FaultOp op, const std::string& path, const std::string& other_path = {});
  // The files it opens tell it when they open (+1) and close (-1).
  void count_open_file(int change) { open_files_ += change; }

 private:
  struct Armed {
    Fault fault;
    int seen = 0;  // matching calls since the fault was added
  };

  FileSystem& base_;
  FakeProcesses own_processes_;
  ProcessEnvironment& processes_;
  std::vector<Armed> faults_;
  std::vector<FaultCall> journal_;
  std::size_t limit_ = static_cast<std::size_t>(-1);
  std::size_t cut_at_ = 0;  // a journal size; 0 while no cut is set
  std::function<void()> at_cut_;
  bool cut_ = false;
  int open_files_ = 0;
};

}  // namespace quibol
