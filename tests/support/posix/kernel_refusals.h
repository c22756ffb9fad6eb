// What the kernel itself refuses a file, beyond its permission bits, made
// for a test as root makes it and undone when the object goes, before the
// test's tree is removed: the immutable and append-only flags (chattr +i,
// +a), a read-only mount of one file or directory (a read-only bind mount),
// a mount point a file stands for, and an access list that denies one user
// the write its bits allow.
//
//   KernelRefusals refusals;
//   if (!refusals.flags_work(tree.root())) GTEST_SKIP() << ...;
//   refusals.make_immutable(tree.root() / "17.DAT");
#pragma once

#include <filesystem>
#include <vector>

#include <sys/types.h>

namespace quibol {

// Mounts in this process and the programs it starts from now on are its own:
// they go with the process however it ends, and no one else sees them.
// Call it before starting any thread.
void keep_mounts_private();

class KernelRefusals {
 public:
  KernelRefusals() = default;
  ~KernelRefusals();
  KernelRefusals(const KernelRefusals&) = delete;
  KernelRefusals& operator=(const KernelRefusals&) = delete;

  // Whether the file system under the directory keeps the flags, and this
  // process may set them (root may, where the file system has them).
  static bool flags_work(const std::filesystem::path& directory);
  // Whether this process may mount in a namespace of its own (root may,
  // outside a container that forbids it); the namespace is made then.
  static bool mounts_work();
  // Whether the file system under the directory keeps access lists.
  static bool access_lists_work(const std::filesystem::path& directory);

  void make_immutable(const std::filesystem::path& path);
  void make_append_only(const std::filesystem::path& path);
  // The file or directory, mounted over itself read-only.
  void mount_read_only(const std::filesystem::path& path);
  // The file mounted over itself as it is: a mount point no file can be
  // renamed over.
  void mount_over(const std::filesystem::path& path);
  // An access list that lets `user` read the file and not write it, what
  // its bits give everyone else.
  static void deny_write_by_access_list(const std::filesystem::path& path, uid_t user);

 private:
  std::vector<std::filesystem::path> flagged_;
  std::vector<std::filesystem::path> mounted_;
};

}  // namespace quibol
