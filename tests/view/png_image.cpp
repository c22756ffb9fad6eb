#include "view/png_image.h"

#include <gtest/gtest.h>

#ifdef QUIBOL_HAVE_LIBPNG
#include <png.h>
#endif

namespace quibol {

#ifdef QUIBOL_HAVE_LIBPNG

bool png_images_readable() {
  return true;
}

PngImage read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return {0, 0, {}};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    png_image_free(&image);
    return {0, 0, {}};
  }
  return {static_cast<int>(image.width), static_cast<int>(image.height), std::move(rgb)};
}

#else

bool png_images_readable() {
  return false;
}

PngImage read_png(const std::string& path) {
  ADD_FAILURE() << "no PNG reader to read " << path;
  return {0, 0, {}};
}

#endif

}  // namespace quibol
