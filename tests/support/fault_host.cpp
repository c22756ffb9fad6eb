#include "support/fault_host.h"

#include <algorithm>
#include <sstream>

namespace quibol {

namespace {

ErrorKind usual_kind(FaultOp op) {
  switch (op) {
    case FaultOp::run_program:
      return ErrorKind::file_not_found;
    case FaultOp::write:
      return ErrorKind::disk_full;
    case FaultOp::open:
    case FaultOp::rename:
    case FaultOp::remove:
    case FaultOp::make_directory:
    case FaultOp::set_owner:
    case FaultOp::lock:
    case FaultOp::write_refusal:
      return ErrorKind::access_denied;
    case FaultOp::read:
    case FaultOp::sync:
    case FaultOp::truncate:
    case FaultOp::size:
    case FaultOp::seek:
    case FaultOp::owner:
    case FaultOp::status:
    case FaultOp::list:
    case FaultOp::batch_add:
    case FaultOp::batch_sync:
    case FaultOp::free_bytes:
    case FaultOp::lock_query:
      return ErrorKind::device;
  }
  return ErrorKind::device;
}

bool holds(const std::string& path, const std::string& path_part) {
  if (path_part.ends_with('$') && !path_part.ends_with(".$$$")) {
    return path.ends_with(std::string_view(path_part).substr(0, path_part.size() - 1));
  }
  return path.find(path_part) != std::string::npos;
}

bool names(const FaultCall& call, const std::string& path_part) {
  return path_part.empty() || holds(call.path, path_part) || holds(call.other_path, path_part);
}

// A file whose every call may be made to fail.
class FaultFile : public HostFile {
 public:
  FaultFile(FaultHost& fs, std::string path, std::unique_ptr<HostFile> base)
      : fs_(fs), path_(std::move(path)), base_(std::move(base)) {
    fs_.count_open_file(+1);
  }
  ~FaultFile() override { fs_.count_open_file(-1); }
  FaultFile(const FaultFile&) = delete;
  FaultFile& operator=(const FaultFile&) = delete;

  const std::string& path() const { return path_; }
  HostFile& base() { return *base_; }

  std::size_t read(char* buffer, std::size_t n) override {
    fs_.check(FaultOp::read, path_);
    return base_->read(buffer, n);
  }

  std::size_t write(const char* data, std::size_t n) override {
    // A write of no bytes cannot fall short; it is not counted either.
    if (n == 0 || !fs_.failure(FaultOp::write, path_))
      return base_->write(data, n);
    // A full disk takes what still fits and no more.
    return n < 2 ? 0 : base_->write(data, n / 2);
  }

  std::uint64_t size() override {
    fs_.check(FaultOp::size, path_);
    return base_->size();
  }

  void seek(std::uint64_t position) override {
    fs_.check(FaultOp::seek, path_);
    base_->seek(position);
  }

  void truncate(std::uint64_t length) override {
    fs_.check(FaultOp::truncate, path_);
    base_->truncate(length);
  }

  void sync() override {
    fs_.check(FaultOp::sync, path_);
    base_->sync();
  }

  FileOwner owner() override {
    fs_.check(FaultOp::owner, path_);
    return base_->owner();
  }

  bool set_owner(const FileOwner& owner) override {
    fs_.check(FaultOp::set_owner, path_);
    return base_->set_owner(owner);
  }

 private:
  FaultHost& fs_;
  std::string path_;
  std::unique_ptr<HostFile> base_;
};

class FaultBatch : public SyncBatch {
 public:
  FaultBatch(FaultHost& fs, std::string directory, std::unique_ptr<SyncBatch> base)
      : fs_(fs), directory_(std::move(directory)), base_(std::move(base)) {}

  void add(HostFile& file) override {
    auto& faulty = dynamic_cast<FaultFile&>(file);
    fs_.check(FaultOp::batch_add, faulty.path());
    base_->add(faulty.base());
  }

  void sync() override {
    fs_.check(FaultOp::batch_sync, directory_);
    base_->sync();
  }

 private:
  FaultHost& fs_;
  std::string directory_;
  std::unique_ptr<SyncBatch> base_;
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
    case FaultOp::size:
      return "size";
    case FaultOp::seek:
      return "seek";
    case FaultOp::owner:
      return "owner";
    case FaultOp::set_owner:
      return "set_owner";
    case FaultOp::status:
      return "status";
    case FaultOp::list:
      return "list";
    case FaultOp::rename:
      return "rename";
    case FaultOp::remove:
      return "remove";
    case FaultOp::make_directory:
      return "make_directory";
    case FaultOp::batch_add:
      return "batch_add";
    case FaultOp::batch_sync:
      return "batch_sync";
    case FaultOp::lock:
      return "lock";
    case FaultOp::lock_query:
      return "lock_query";
    case FaultOp::write_refusal:
      return "write_refusal";
    case FaultOp::free_bytes:
      return "free_bytes";
    case FaultOp::run_program:
      return "run_program";
  }
  return "?";
}

void FaultHost::add_fault(const Fault& fault) {
  faults_.push_back({fault});
}

void FaultHost::clear_faults() {
  faults_.clear();
}

void FaultHost::cut_power_at(std::size_t call, std::function<void()> at_cut) {
  cut_at_ = journal_.size() + call;
  at_cut_ = std::move(at_cut);
}

const std::vector<FaultCall>& FaultHost::journal() const {
  return journal_;
}

void FaultHost::clear_journal() {
  journal_.clear();
}

int FaultHost::count(FaultOp op, const std::string& path_part) const {
  return static_cast<int>(std::count_if(journal_.begin(), journal_.end(), [&](const auto& call) {
    return call.op == op && names(call, path_part);
  }));
}

int FaultHost::failures() const {
  return static_cast<int>(std::count_if(journal_.begin(), journal_.end(),
                                        [](const auto& call) { return call.failed; }));
}

std::string FaultHost::journal_text() const {
  std::ostringstream text;
  for (const FaultCall& call : journal_) {
    text << fault_op_name(call.op) << ' ' << call.path;
    if (!call.other_path.empty())
      text << " -> " << call.other_path;
    if (call.failed)
      text << "  FAILED";
    text << '\n';
  }
  return text.str();
}

std::optional<ErrorKind> FaultHost::failure(FaultOp op, const std::string& path,
                                            const std::string& other_path) {
  if (cut_)
    raise(ErrorKind::device, "no power");
  if (journal_.size() >= limit_)
    throw RunawayCalls();
  FaultCall call{op, path, other_path};
  if (cut_at_ != 0 && journal_.size() + 1 == cut_at_) {
    call.failed = true;
    journal_.push_back(call);
    cut_ = true;
    if (at_cut_)
      at_cut_();
    throw PowerCut();
  }
  std::optional<ErrorKind> kind;
  for (Armed& armed : faults_) {
    if (armed.fault.op != op || !names(call, armed.fault.path_part))
      continue;
    ++armed.seen;
    if (armed.seen == armed.fault.nth || (armed.fault.lasting && armed.seen > armed.fault.nth))
      kind = armed.fault.kind.value_or(usual_kind(op));
  }
  call.failed = kind.has_value();
  journal_.push_back(call);
  return kind;
}

void FaultHost::check(FaultOp op, const std::string& path, const std::string& other_path) {
  if (const auto kind = failure(op, path, other_path))
    raise(*kind, std::string("injected ") + fault_op_name(op) + " failure: " + path);
}

std::unique_ptr<HostFile> FaultHost::open(const std::string& path, OpenHow how) {
  check(FaultOp::open, path);
  return std::make_unique<FaultFile>(*this, path, base_.open(path, how));
}

std::optional<FileStatus> FaultHost::status(const std::string& path) {
  check(FaultOp::status, path);
  return base_.status(path);
}

void FaultHost::list(const std::string& directory, Listing listing,
                     const std::function<void(const DirEntry&)>& visit) {
  check(FaultOp::list, directory);
  base_.list(directory, listing, visit);
}

void FaultHost::remove_file(const std::string& path) {
  check(FaultOp::remove, path);
  base_.remove_file(path);
}

void FaultHost::make_directory(const std::string& path) {
  check(FaultOp::make_directory, path);
  base_.make_directory(path);
}

void FaultHost::rename(const std::string& from, const std::string& to) {
  check(FaultOp::rename, from, to);
  base_.rename(from, to);
}

std::unique_ptr<SyncBatch> FaultHost::sync_batch(const std::string& directory) {
  return std::make_unique<FaultBatch>(*this, directory, base_.sync_batch(directory));
}

std::unique_ptr<HostLock> FaultHost::try_lock(const std::string& path) {
  check(FaultOp::lock, path);
  return base_.try_lock(path);
}

std::optional<Error> FaultHost::write_refusal(const std::string& path, HostFile* opened) {
  if (const auto kind = failure(FaultOp::write_refusal, path))
    return Error(*kind, std::string("injected refusal to write ") + path);
  auto* file = dynamic_cast<FaultFile*>(opened);
  return base_.write_refusal(path, file ? &file->base() : opened);
}

bool FaultHost::lock_is_held(const std::string& path) {
  check(FaultOp::lock_query, path);
  return base_.lock_is_held(path);
}

std::uint64_t FaultHost::free_bytes(const std::string& path) {
  check(FaultOp::free_bytes, path);
  return base_.free_bytes(path);
}

std::uint64_t FaultHost::random_number() {
  return base_.random_number();
}

std::optional<std::string> FaultHost::variable(const std::string& name) {
  return processes_.variable(name);
}

int FaultHost::run_program(const std::string& program, const std::vector<std::string>& args) {
  check(FaultOp::run_program, program);
  return processes_.run_program(program, args);
}

}  // namespace quibol
