#pragma once
// Png: RGBA8 images to and from PNG files (libpng). Rows are top row first,
// as Readback returns them. See GlError.h for the GL layer's banner.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/LoadError.h"

namespace engine::gl {

// Writes an 8-bit RGBA PNG. False, with `error` set when given, on a size or
// array mismatch or when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error = nullptr);

// Images wider or taller than this are refused before their pixels are
// asked for (the game's own are at most a few hundred pixels).
constexpr uint32_t kMaxImageSide = 8192;

// Reads any PNG libpng understands, converted to 8-bit RGBA. False, with
// `error` set when given ("<path>: ..."), when the file is missing, not a
// PNG, cut short or larger than kMaxImageSide on a side.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
             std::string* error = nullptr);
// The same with the error as a value: the read's kind for a file that cannot
// be read, BadContent for one that is no PNG the game takes; `file` is `path`.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba, LoadError& error);

}  // namespace engine::gl
