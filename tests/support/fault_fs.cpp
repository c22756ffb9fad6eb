/*
 * Passes file system calls on to base_ and makes chosen ones fail. Calls that can fail go through
 * failure(), which journals them, advances the matching faults and returns an error kind or
 * nothing; check() raises that kind before base_ is reached. Opened files are wrapped in FaultFile
 * and report to the same failure(), so a fault counts matching calls across all open files.
 * Queries such as type_of, list and free_bytes go straight to base_ and leave no journal entry.
 */
#include "support/fault_fs.h"

#include <algorithm>
#include <sstream>

namespace quibol {

namespace {

// The kind used when a fault names none. For a write it only marks the call as failing, since
// FaultFile::write() answers with a short count instead of raising.
ErrorKind usual_kind(FaultOp op) {
  switch (op) {
    case FaultOp::read:
    case FaultOp::sync:
    case FaultOp::truncate:
      return ErrorKind::device;
    case FaultOp::run_program:
      return ErrorKind::file_not_found;
    case FaultOp::write:
      return ErrorKind::disk_full;
    case FaultOp::open:
    case FaultOp::rename:
    case FaultOp::remove:
    case FaultOp::make_directory:
    case FaultOp::set_permissions:
      return ErrorKind::access_denied;
  }
  return ErrorKind::device;
}

// A plain substring search in either path, so "17.DAT" also matches "117.DAT".
bool names(const FaultCall& call, const std::string& path_part) {
  return path_part.empty() || call.path.find(path_part) != std::string::npos ||
         call.other_path.find(path_part) != std::string::npos;
}

// A file whose reads, writes, syncs and cuts may be made to fail.
class FaultFile : public HostFile {
 public:
  FaultFile(FaultFileSystem& fs, std::string path, std::unique_ptr<HostFile> base)
      : fs_(fs), path_(std::move(path)), base_(std::move(base)) {}

  std::size_t read(char* buffer, std::size_t n) override {
    fs_.check(FaultOp::read, path_);
    return base_->read(buffer, n);
  }

  // With a failure due, a write of 10 bytes passes 5 on to base_ and returns its count; a write of
  // 1 byte passes nothing on and returns 0. The caller sees a short count, never an injected
  // exception.
  std::size_t write(const char* data, std::size_t n) override {
    // A write of no bytes cannot fall short; it is not counted either.
    if (n == 0 || !fs_.failure(FaultOp::write, path_))
      return base_->write(data, n);
    // A full disk takes what still fits and no more.
    return n < 2 ? 0 : base_->write(data, n / 2);
  }

  std::uint64_t size() override { return base_->size(); }
  void seek(std::uint64_t position) override { base_->seek(position); }

  void truncate(std::uint64_t length) override {
    fs_.check(FaultOp::truncate, path_);
    base_->truncate(length);
  }

  void sync() override {
    fs_.check(FaultOp::sync, path_);
    base_->sync();
  }

 private:
  // A reference, so the file system must outlive the files it has opened.
  FaultFileSystem& fs_;
  std::string path_;
  std::unique_ptr<HostFile> base_;
};

}  // namespace

const char* fault_op_name(FaultOp op) {
  switch (op) {
    case FaultOp::open:
      return "open";
    case FaultOp::read:
      return "read";
    case FaultOp::write:
      return "write";
    case FaultOp::sync:
      return "sync";
    case FaultOp::truncate:
      return "truncate";
    case FaultOp::rename:
      return "rename";
    case FaultOp::remove:
      return "remove";
    case FaultOp::make_directory:
      return "make_directory";
    case FaultOp::set_permissions:
      return "set_permissions";
    case FaultOp::run_program:
      return "run_program";
  }
  return "?";
}

void FaultFileSystem::add_fault(const Fault& fault) {
  faults_.push_back({fault});
}

void FaultFileSystem::clear_faults() {
  // The match counts go with the faults; the journal stays.
  faults_.clear();
}

const std::vector<FaultCall>& FaultFileSystem::journal() const {
  return journal_;
}

void FaultFileSystem::clear_journal() {
  // failure() compares the journal's size with limit_, so clearing it also starts the call limit
  // afresh.
  journal_.clear();
}

int FaultFileSystem::count(FaultOp op, const std::string& path_part) const {
  return static_cast<int>(std::count_if(journal_.begin(), journal_.end(), [&](const auto& call) {
    // Failed calls count as well as those that went through.
    return call.op == op && names(call, path_part);
  }));
}

int FaultFileSystem::failures() const {
  return static_cast<int>(std::count_if(journal_.begin(), journal_.end(),
                                        [](const auto& call) { return call.failed; }));
}

std::string FaultFileSystem::journal_text() const {
  std::ostringstream text;
  for (const FaultCall& call : journal_) {
    // A failed rename reads "rename A -> B  FAILED".
    text << fault_op_name(call.op) << ' ' << call.path;
    if (!call.other_path.empty())
      text << " -> " << call.other_path;
    if (call.failed)
      text << "  FAILED";
    text << '\n';
  }
  return text.str();
}

std::optional<ErrorKind> FaultFileSystem::failure(FaultOp op, const std::string& path,
                                                  const std::string& other_path) {
  // Tested before anything is recorded: with limit_ at 3, three calls are journaled and the fourth
  // throws, leaving the journal and the fault counts as they were.
  if (journal_.size() >= limit_)
    throw RunawayCalls();
  FaultCall call{op, path, other_path};
  std::optional<ErrorKind> kind;
  // The loop does not stop at the first hit, because each matching fault has to count this call.
  // When several fire at once, the last one in the list decides the kind.
  for (Armed& armed : faults_) {
    if (armed.fault.op != op || !names(call, armed.fault.path_part))
      continue;
    ++armed.seen;
    // With nth at 3, a plain fault fails the third match alone, a lasting one the third, fourth
    // and all later ones.
    if (armed.seen == armed.fault.nth || (armed.fault.lasting && armed.seen > armed.fault.nth))
      kind = armed.fault.kind.value_or(usual_kind(op));
  }
  call.failed = kind.has_value();
  // Journaled before base_ is called. If base_ then raises by itself, the entry keeps failed as
  // false, so failures() counts injected failures only.
  journal_.push_back(call);
  return kind;
}

void FaultFileSystem::check(FaultOp op, const std::string& path, const std::string& other_path) {
  if (const auto kind = failure(op, path, other_path))
    raise(*kind, std::string("injected ") + fault_op_name(op) + " failure: " + path);
}

std::unique_ptr<HostFile> FaultFileSystem::open(const std::string& path, OpenHow how) {
  check(FaultOp::open, path);
  return std::make_unique<FaultFile>(*this, path, base_.open(path, how));
}

EntryType FaultFileSystem::type_of(const std::string& path) {
  return base_.type_of(path);
}

std::vector<DirEntry> FaultFileSystem::list(const std::string& directory) {
  return base_.list(directory);
}

std::vector<std::string> FaultFileSystem::names_in(
    const std::string& directory, const std::function<bool(const std::string&)>& wanted) {
  return base_.names_in(directory, wanted);
}

void FaultFileSystem::remove_file(const std::string& path) {
  check(FaultOp::remove, path);
  base_.remove_file(path);
}

void FaultFileSystem::make_directory(const std::string& path) {
  check(FaultOp::make_directory, path);
  base_.make_directory(path);
}

void FaultFileSystem::rename(const std::string& from, const std::string& to) {
  // Both paths are handed over so that a fault can match the source or the target.
  check(FaultOp::rename, from, to);
  base_.rename(from, to);
}

unsigned FaultFileSystem::permissions(const std::string& path) {
  return base_.permissions(path);
}

void FaultFileSystem::set_permissions(const std::string& path, unsigned bits) {
  check(FaultOp::set_permissions, path);
  base_.set_permissions(path, bits);
}

std::uint64_t FaultFileSystem::free_bytes(const std::string& path) {
  return base_.free_bytes(path);
}

std::optional<std::string> FaultFileSystem::environment(const std::string& name) {
  return base_.environment(name);
}

void FaultFileSystem::run_program(const std::string& program,
                                  const std::vector<std::string>& args) {
  check(FaultOp::run_program, program);
  base_.run_program(program, args);
}

}  // namespace quibol
