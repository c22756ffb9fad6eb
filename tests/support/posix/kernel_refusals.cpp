/*
 * Makes the kernel refuse changes to chosen paths, by inode flags, bind mounts or a POSIX access
 * list. The probes try each means on the host beforehand; mounts_work also moves the process into
 * a mount namespace of its own, without which the mounts would land in the one it started in. A
 * path is recorded only once its flag or mount is in place, and the destructor undoes what was
 * recorded, while an access list stays on the file.
 */
#include "support/posix/kernel_refusals.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quibol {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Sets (or clears) the flags of the file, as chattr does; false where the
// file system or this process cannot.
bool set_flags(const fs::path& path, int flags, bool set) {
  // O_NOFOLLOW makes a symbolic link fail here rather than flag its target, and O_NONBLOCK keeps a
  // FIFO from blocking the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return false;
  int current = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
  if (done) {
    current = set ? current | flags : current & ~flags;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
  }
  ::close(fd);
  return done;
}

void bind_mount(const fs::path& path, unsigned long read_only) {
  if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
    fail("bind " + path.string());
  // The first bind ignores MS_RDONLY, so read-only takes a second, remounting call. If that fails
  // the bind is detached here, as the caller has not recorded it yet.
  if (read_only != 0 &&
      ::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | read_only, nullptr) != 0) {
    ::umount2(path.c_str(), MNT_DETACH);
    fail("mount " + path.string() + " read-only");
  }
}

}  // namespace

void keep_mounts_private() {
  if (::unshare(CLONE_NEWNS) != 0)
    fail("make a mount namespace");
  // A new namespace can still share mount events with its parent; private propagation from the
  // root down stops that.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    fail("keep the namespace's mounts to itself");
}

KernelRefusals::~KernelRefusals() {
  // Newest first, so that a mount made on or below another goes before it.
  for (auto at = mounted_.rbegin(); at != mounted_.rend(); ++at)
    EXPECT_EQ(::umount2(at->c_str(), MNT_DETACH), 0) << *at << ": " << std::strerror(errno);
  // After the mounts, because flags cannot be changed through a read-only mount.
  for (const fs::path& path : flagged_)
    set_flags(path, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
}

bool KernelRefusals::flags_work(const fs::path& directory) {
  const fs::path probe = directory / ".flags-probe";
  std::ofstream(probe).put('x');
  // The flag must be cleared again, or the probe could not be removed.
  const bool works = set_flags(probe, FS_APPEND_FL, true) && set_flags(probe, FS_APPEND_FL, false);
  fs::remove(probe);
  return works;
}

bool KernelRefusals::mounts_work() {
  // Tried once per process; later calls get the same answer without another namespace.
  static const bool works = [] {
    if (::geteuid() != 0)
      return false;
    try {
      keep_mounts_private();
    } catch (const std::runtime_error&) {
      return false;
    }
    return true;
  }();
  return works;
}

bool KernelRefusals::access_lists_work(const fs::path& directory) {
  const fs::path probe = directory / ".acl-probe";
  std::ofstream(probe).put('x');
  bool works = true;
  try {
    deny_write_by_access_list(probe, 65000);
  } catch (const std::runtime_error&) {
    works = false;
  }
  fs::remove(probe);
  return works;
}

void KernelRefusals::make_immutable(const fs::path& path) {
  if (!set_flags(path, FS_IMMUTABLE_FL, true))
    fail("make " + path.string() + " immutable");
  flagged_.push_back(path);
}

void KernelRefusals::make_append_only(const fs::path& path) {
  if (!set_flags(path, FS_APPEND_FL, true))
    fail("make " + path.string() + " append-only");
  flagged_.push_back(path);
}

void KernelRefusals::mount_read_only(const fs::path& path) {
  bind_mount(path, MS_RDONLY);
  mounted_.push_back(path);
}

// The contents stay writable, but a mount point cannot be renamed or removed.
void KernelRefusals::mount_over(const fs::path& path) {
  bind_mount(path, 0);
  mounted_.push_back(path);
}

void KernelRefusals::deny_write_by_access_list(const fs::path& path, uid_t user) {
  // The kernel's form of an access list (system.posix_acl_access): a
  // version, then entries of a tag, the permissions and an id, in the
  // order of their tags.
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t version = 2, nobody = 0xFFFFFFFF;
  // The named user gets 4 & 6 = 4, read only, after the mask. The owner's entry is matched first,
  // so a file that `user` owns stays writable to him.
  const Entry entries[] = {
      {0x01, 6, nobody},  // the owner: read and write
      {0x02, 4, user},    // the user: read only
      {0x04, 6, nobody},  // the group
      {0x10, 6, nobody},  // the mask
      {0x20, 6, nobody},  // everyone else
  };
  std::string blob(reinterpret_cast<const char*>(&version), sizeof version);
  for (const Entry& entry : entries)
    blob.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  if (::setxattr(path.c_str(), "system.posix_acl_access", blob.data(), blob.size(), 0) != 0)
    fail("give " + path.string() + " an access list");
}

}  // namespace quibol
