// A PNG picture's pixels, read with libpng, for the tests that look at what
// a renderer drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quibol {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

class PngImage {
 public:
  PngImage(int width, int height, std::vector<std::uint8_t> rgb)
      : width_(width), height_(height), rgb_(std::move(rgb)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb pixel(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
    return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgb_;
};

// False when the tests were built without libpng.
bool png_images_readable();
// The picture in a PNG file; an empty one (the test fails) when it cannot
// be read.
PngImage read_png(const std::string& path);

}  // namespace quibol
