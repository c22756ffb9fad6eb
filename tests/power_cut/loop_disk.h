// File systems of their own for a test: an image file made with mkfs,
// mounted through a loop device as `mount -o loop` mounts it, and shut down
// at a moment of the test's choosing as a power cut leaves a disk. Needs
// root.
//
//   make_image(xfs, image);
//   {
//     LoopMount disk(image, mount_point, xfs);
//     ... write files below mount_point ...
//     disk.cut_power(PowerCut::log_lost);
//   }  // unmounted; mounting the image again replays its log
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/posix/kernel_refusals.h"

namespace quibol {

struct Filesystem {
  std::string type;               // as mount(2) names it
  std::vector<std::string> mkfs;  // the command that makes one, less the image
};

// A sparse image file of the size with a new file system on it.
void make_image(const Filesystem& filesystem, const std::filesystem::path& image,
                std::uintmax_t size);
// Copies the image, its holes left holes.
void copy_image(const std::filesystem::path& from, const std::filesystem::path& to);

// The shutdown a power cut is: what the file system had sent to the disk
// stays, everything else is gone.
enum class PowerCut : std::uint32_t {
  // What its log held in memory is lost as well (the ioctl's NOLOGFLUSH).
  log_lost = 2,
  // Its log is written first, the data in memory is not (LOGFLUSH).
  log_kept = 1,
};

// The image mounted at the mount point until the object goes; the loop
// device goes with the mount.
class LoopMount {
 public:
  LoopMount(const std::filesystem::path& image, const std::filesystem::path& mount_point,
            const Filesystem& filesystem);
  // Unmounts, waiting for the file system to be free; a mount that stays
  // busy is detached and fails the test.
  ~LoopMount();
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  // Shuts the file system down: every call on it fails from now on with
  // EIO, and nothing more of it reaches the disk.
  void cut_power(PowerCut how);

 private:
  void unmount();

  std::filesystem::path mount_point_;
  int root_fd_ = -1;  // the mounted root, checked to be the loop device's
};

}  // namespace quibol
