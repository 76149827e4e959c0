#pragma once
// Png: RGBA8 images to and from PNG files (libpng). Rows are top row first,
// as Readback returns them. See GlError.h for the GL layer's banner.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::gl {

// Writes an 8-bit RGBA PNG. False, with `error` set when given, on a size or
// array mismatch or when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error = nullptr);

// Reads any PNG libpng understands, converted to 8-bit RGBA. False, with
// `error` set when given, when the file is missing or not a PNG.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
             std::string* error = nullptr);

}  // namespace engine::gl
