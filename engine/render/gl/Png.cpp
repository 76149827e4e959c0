#include "engine/render/gl/Png.h"

#include <png.h>

#include <cstring>

#include "engine/core/RegularFile.h"

namespace engine::gl {

namespace {

bool Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// libpng's "Read Error" (from a file) and "read beyond end of data" (from
// memory) mean the file ended before the image did.
std::string Plain(const char* message) {
  const std::string text = message;
  return text == "Read Error" || text == "read beyond end of data" ? "the file ends before the image does" : text;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
  // The product is taken in size_t, after the signs are checked, so large sides do not overflow
  // int; a 2 x 3 image needs 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
    return Fail(error, path + ": " + std::to_string(width) + "x" + std::to_string(height) + " image needs " +
                           std::to_string(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 4) +
                           " bytes, got " + std::to_string(rgba.size()));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // The row stride of 0 tells libpng that rows are packed without gaps, top row first.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    std::string message = path + ": cannot write PNG (" + image.message + ")";
    png_image_free(&image);
    return Fail(error, message);
  }
  return true;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba, std::string* error) {
  LoadError e;
  if (ReadPng(path, width, height, rgba, e)) return true;
  return Fail(error, e.Text());
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba, LoadError& error) {
  auto fail = [&](std::string reason) {
    error = LoadError::Content(path, "", std::move(reason));
    return false;
  };
  // The file comes whole through the one reader of content files (a pipe in
  // its place is refused, not waited on); libpng reads it from memory.
  constexpr std::uint64_t kMaxFileBytes = 64u << 20;
  std::vector<uint8_t> file;
  if (const RegularFile::Result r = RegularFile::Read(path, file, kMaxFileBytes); !r.ok()) {
    error = LoadError::FromRead(r, path, "64 MiB a PNG");
    error.reason = "cannot read PNG (" + error.reason + ")";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
    return fail("cannot read PNG (" + Plain(image.message) + ")");
  // The header says how large the pixels are; believed, a few bytes could
  // ask for gigabytes.
  if (image.width > kMaxImageSide || image.height > kMaxImageSide) {
    std::string message = "the image is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                          " pixels, more than the " + std::to_string(kMaxImageSide) + " x " +
                          std::to_string(kMaxImageSide) + " an image may have";
    png_image_free(&image);
    return fail(message);
  }
  if (image.format & PNG_FORMAT_FLAG_COLORMAP) {
    // libpng turns a palette index past the end of the palette into black
    // without a word; read the indices first and refuse such a file.
    png_image indexed = image;
    indexed.format = PNG_FORMAT_RGBA_COLORMAP;
    std::vector<uint8_t> indices(PNG_IMAGE_SIZE(indexed));
    std::vector<uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(indexed));
    if (png_image_finish_read(&indexed, nullptr, indices.data(), 0, colormap.data()) == 0)
      return fail("cannot decode PNG (" + Plain(indexed.message) + ")");
    for (size_t i = 0; i < indices.size(); ++i)
      if (indices[i] >= indexed.colormap_entries)
        return fail("the pixel at (" + std::to_string(i % indexed.width) + ", " + std::to_string(i / indexed.width) +
                    ") names colour " + std::to_string(indices[i]) + " of a palette of " +
                    std::to_string(indexed.colormap_entries));
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
      return fail("cannot read PNG (" + Plain(image.message) + ")");
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::string message = "cannot decode PNG (" + Plain(image.message) + ")";
    png_image_free(&image);
    return fail(message);
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgba = std::move(pixels);
  return true;
}

}  // namespace engine::gl
