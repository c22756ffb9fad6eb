#include "power_cut/loop_disk.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/posix/pty_terminal.h"

namespace quibol {

namespace fs = std::filesystem;

namespace {

// The shutdown ioctl of XFS (XFS_IOC_GOINGDOWN), which ext4 takes as well
// (EXT4_IOC_SHUTDOWN), with the same flags.
constexpr unsigned long going_down = _IOR('X', 125, std::uint32_t);

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Closes the descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The program's absolute path: mkfs lives in sbin, which a user's PATH may
// lack.
std::string find_program(const std::string& name) {
  std::string directories = std::getenv("PATH") ? std::getenv("PATH") : "";
  directories += ":/usr/sbin:/sbin";
  std::istringstream each(directories);
  for (std::string directory; std::getline(each, directory, ':');) {
    const fs::path path = fs::path(directory) / name;
    if (!directory.empty() && ::access(path.c_str(), X_OK) == 0)
      return path.string();
  }
  throw std::runtime_error(name + " is not installed (scripts/ensure-deps installs it)");
}

// A free loop device set up over the image, named `device`: an open
// descriptor of it. The device is cleared once its last user, the mount,
// has gone.
int attach_loop_device(const fs::path& image, std::string& device) {
  const Descriptor control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
  if (control.get() < 0)
    fail("open /dev/loop-control");
  const Descriptor backing(::open(image.c_str(), O_RDWR | O_CLOEXEC));
  if (backing.get() < 0)
    fail("open " + image.string());
  // Another process may take the free device first: then another one.
  for (int attempt = 0;; ++attempt) {
    const int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
    if (number < 0)
      fail("find a free loop device");
    device = "/dev/loop" + std::to_string(number);
    Descriptor loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
    if (loop.get() < 0)
      fail("open " + device);
    loop_config config{};
    config.fd = static_cast<std::uint32_t>(backing.get());
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) == 0)
      return loop.release();
    if (errno != EBUSY || attempt == 100)
      fail("set up " + device + " over " + image.string());
  }
}

}  // namespace

void make_image(const Filesystem& filesystem, const fs::path& image, std::uintmax_t size) {
  {
    const Descriptor file(::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.get() < 0 || ::ftruncate(file.get(), static_cast<off_t>(size)) != 0)
      fail("make the image " + image.string());
  }
  std::vector<std::string> command = filesystem.mkfs;
  command[0] = find_program(command[0]);
  command.push_back(image.string());
  const PipedRun made = run_piped(command, {}, {}, {}, std::chrono::minutes(5));
  if (made.status != 0) {
    throw std::runtime_error(command[0] + " ended with " + std::to_string(made.status) + ": " +
                             made.out + made.err);
  }
}

void copy_image(const fs::path& from, const fs::path& to) {
  const Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  const Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  struct stat status {};
  if (in.get() < 0 || out.get() < 0 || ::fstat(in.get(), &status) != 0 ||
      ::ftruncate(out.get(), status.st_size) != 0) {
    fail("copy " + from.string());
  }
  // Only the extents that hold data are copied.
  for (off_t data = ::lseek(in.get(), 0, SEEK_DATA); data >= 0;
       data = ::lseek(in.get(), data, SEEK_DATA)) {
    const off_t hole = ::lseek(in.get(), data, SEEK_HOLE);
    if (hole < 0)
      fail("find the end of the data at " + std::to_string(data) + " in " + from.string());
    for (off_t in_at = data, out_at = data; in_at < hole;) {
      const ssize_t copied = ::copy_file_range(in.get(), &in_at, out.get(), &out_at,
                                               static_cast<std::size_t>(hole - in_at), 0);
      if (copied <= 0)
        fail("copy " + from.string());
    }
    data = hole;
  }
  if (errno != ENXIO)
    fail("find the data in " + from.string());
}

LoopMount::LoopMount(const fs::path& image, const fs::path& mount_point,
                     const Filesystem& filesystem)
    : mount_point_(mount_point) {
  std::string device;
  {
    const Descriptor loop(attach_loop_device(image, device));
    if (::mount(device.c_str(), mount_point.c_str(), filesystem.type.c_str(), 0, nullptr) != 0)
      fail("mount " + device + " (" + image.string() + ") on " + mount_point.string());
  }
  struct stat loop_device {};
  struct stat root {};
  root_fd_ = ::open(mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The shutdown goes to the file system of this descriptor: never to the
  // one below the mount point.
  if (root_fd_ < 0 || ::stat(device.c_str(), &loop_device) != 0 || ::fstat(root_fd_, &root) != 0 ||
      root.st_dev != loop_device.st_rdev) {
    const int error = errno;
    unmount();
    errno = error;
    fail(mount_point.string() + " is not the file system of " + device);
  }
}

LoopMount::~LoopMount() {
  unmount();
}

void LoopMount::unmount() {
  if (root_fd_ >= 0)
    ::close(root_fd_);
  root_fd_ = -1;
  // A program the test started may still be letting its files go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (::umount2(mount_point_.c_str(), 0) != 0) {
    if (errno != EBUSY || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "cannot unmount " << mount_point_.string() << ": " << std::strerror(errno);
      ::umount2(mount_point_.c_str(), MNT_DETACH);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void LoopMount::cut_power(PowerCut how) {
  std::uint32_t flags = static_cast<std::uint32_t>(how);
  if (::ioctl(root_fd_, going_down, &flags) != 0)
    fail("shut down " + mount_point_.string());
}

}  // namespace quibol
