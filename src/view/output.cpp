#include "view/output.h"

#include <cerrno>
#include <cstdio>

#include "base/error.h"
#include "base/file_names.h"

namespace quibol {

namespace {

[[noreturn]] void raise_standard_output_error() {
  const char* why = errno != 0 ? std::strerror(errno) : "the output went away";
  raise(ErrorKind::device, std::string("cannot write standard output: ") + why);
}

}  // namespace

void StandardOutput::write_out(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    raise_standard_output_error();
}

void StandardOutput::finish() {
  Output::finish();
  errno = 0;
  if (std::fflush(stdout) != 0)
    raise_standard_output_error();
}

ReplacingFile::ReplacingFile(FileSystem& fs, const std::string& host_path)
    : fs_(fs), target_(host_path) {
  try {
    temporary_ = path_beside(host_path, temporary_file_name(fs.random_number()));
    file_ = fs.open(temporary_, OpenHow::create_new);
  } catch (const Error& error) {
    temporary_.clear();
    cannot_write(error);
  }
}

ReplacingFile::~ReplacingFile() {
  if (temporary_.empty())
    return;
  file_.reset();
  try {
    fs_.remove_file(temporary_);
  } catch (...) {
    // Nothing more can be done about it: the reason already told is why the
    // run ends.
  }
}

void ReplacingFile::write_out(std::string_view bytes) {
  try {
    while (!bytes.empty()) {
      const std::size_t put = file_->write(bytes.data(), bytes.size());
      if (put == 0)
        raise(ErrorKind::disk_full, "the disk is full");
      bytes.remove_prefix(put);
    }
  } catch (const Error& error) {
    cannot_write(error);
  }
}

void ReplacingFile::finish() {
  Output::finish();
  try {
    // A file that replaces another keeps its owner where this run may give
    // it, and what its readers were allowed.
    if (const std::optional<FileStatus> old = fs_.status(target_); old && !old->link)
      file_->set_owner(old->owner);
    file_->sync();
    file_.reset();
    fs_.rename(temporary_, target_);
    temporary_.clear();
    // The rename made durable: its directory, "." in it.
    sync_directory(fs_, path_beside(target_, "."));
  } catch (const Error& error) {
    cannot_write(error);
  }
}

void ReplacingFile::cannot_write(const Error& error) const {
  const std::string& why = error.reason().empty() ? error.detail() : error.reason();
  raise(error.kind(), "cannot write " + target_ + ": " + why);
}

}  // namespace quibol
