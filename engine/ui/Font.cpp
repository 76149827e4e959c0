/*
 * Loads font files through FreeType and rasterises glyphs on demand into a per-font atlas. At
 * startup it registers a loader with the AssetDatabase that sends paths and "builtin:" names to
 * Load or Default. Each font has one FreeType face with a single current size, so Metrics, Glyph
 * and Kerning call SetSize before reading anything that depends on it.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/scene/AssetDatabase.h"

namespace engine {

namespace {

// One FreeType library for the process, kept alive by every face made from it.
std::shared_ptr<FT_LibraryRec_> Library() {
  // Held weakly, so the library shuts down with the last font using it and a later call starts a
  // new one.
  static std::weak_ptr<FT_LibraryRec_> shared;
  if (auto lib = shared.lock()) return lib;
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) {
    Log::Error("UI Font: FreeType could not start; text will not show");
    return nullptr;
  }
  std::shared_ptr<FT_LibraryRec_> lib(raw, [](FT_Library l) { FT_Done_FreeType(l); });
  shared = lib;
  return lib;
}

// The constant exists for its initialiser, which registers the loaders during static
// initialisation.
const bool kFontLoaderRegistered = [] {
  AssetDatabase::Loader load = [](const std::string& relPath, const std::string& fullPath) {
    std::shared_ptr<Font> f;
    if (relPath.rfind("builtin:", 0) != 0) {
      f = Font::Load(fullPath);
    } else if (const char* system = Font::BuiltinPath(relPath.substr(8))) {
      // Going through Default() shares one font and atlas with every other user of the default.
      // The std::string makes this compare text instead of pointers.
      f = system == std::string(Font::kDefaultPath) ? Font::Default() : Font::Load(system);
    } else {
      Log::Error("UI Font: unknown built-in font " + relPath + "; using " + Font::kDefaultPath);
      f = Font::Default();
    }
    return std::static_pointer_cast<Asset>(f);
  };
  AssetDatabase::RegisterLoader<Font>(load);
  AssetDatabase::RegisterBuiltins<Font>(load);
  return true;
}();

// The fonts of the system's font packages that scenes name as "builtin:NAME".
constexpr std::pair<const char*, const char*> kBuiltins[] = {
    {"DejaVuSans", Font::kDefaultPath},
    {"Quicksand", "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf"},
    {"QuicksandMedium", "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf"},
    {"QuicksandBold", "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"},
    {"Comfortaa", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"},
    {"ComfortaaBold", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"},
    {"MaterialIcons", "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"},
};

}  // namespace

const char* Font::BuiltinPath(const std::string& name) {
  for (const auto& [n, path] : kBuiltins)
    if (name == n) return path;
  return nullptr;
}

// The destructor body runs before the members are destroyed, so the face is closed while its
// library and bytes still exist.
struct Font::Impl {
  std::shared_ptr<FT_LibraryRec_> library;
  std::vector<std::uint8_t> bytes;  // the file, which the face reads from
  FT_Face face = nullptr;
  ~Impl() {
    if (face) FT_Done_Face(face);
  }
};

Font::Font() : impl_(std::make_unique<Impl>()), atlas_(512, 256) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
  auto lib = Library();
  if (!lib) return nullptr;
  std::shared_ptr<Font> font(new Font());
  font->impl_->library = lib;
  // Fonts go through the one reader of content files (a pipe put in the
  // assets folder must not hold the load); FreeType reads from memory.
  constexpr std::uint64_t kMaxFontBytes = 64u << 20;
  const RegularFile::Result read = RegularFile::Read(path, font->impl_->bytes, kMaxFontBytes);
  if (!read.ok()) {
    Log::Error("UI Font.Load: " + path + ": " + read.Why("64 MiB a font"));
    return nullptr;
  }
  if (FT_New_Memory_Face(lib.get(), font->impl_->bytes.data(), static_cast<FT_Long>(font->impl_->bytes.size()), 0,
                         &font->impl_->face) != 0) {
    // Keeps ~Impl from closing a face that never opened when the font is dropped on return.
    font->impl_->face = nullptr;
    Log::Error("UI Font.Load: " + path + ": not a font file FreeType can read");
    return nullptr;
  }
  FT_Select_Charmap(font->impl_->face, FT_ENCODING_UNICODE);
  // "fonts/Title.ttf" becomes "Title". Without a slash, npos + 1 wraps to 0 and the whole path is
  // taken; without a dot nothing is cut off.
  std::string name = path.substr(path.find_last_of('/') + 1);
  font->set_name(name.substr(0, name.find_last_of('.')));
  return font;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font;
  static bool tried = false;
  // A failed load is remembered too, so a missing font is neither retried nor logged again.
  if (!tried) {
    tried = true;
    font = Load(kDefaultPath);
    if (!font) Log::Error("UI Font.Default: DejaVu Sans is missing (install fonts-dejavu-core)");
  }
  return font;
}

void Font::SetSize(int pixelSize) {
  // Callers clamp to at least 1, so the initial 0 never matches and the first call does set the
  // face's size.
  if (pixelSize == currentSize_) return;
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
  currentSize_ = pixelSize;
}

FontMetrics Font::Metrics(int pixelSize) {
  pixelSize = std::max(pixelSize, 1);
  SetSize(pixelSize);
  // FreeType gives these in 1/64 pixel: an ascender of 1216 is 19 pixels.
  const FT_Size_Metrics& m = impl_->face->size->metrics;
  return FontMetrics{m.ascender / 64.0f, m.descender / 64.0f, m.height / 64.0f};
}

// The returned reference stays valid while the font lives: entries are never erased, and an
// unordered_map does not move its elements when it grows.
const GlyphInfo& Font::Glyph(char32_t codePoint, int pixelSize) {
  pixelSize = std::max(pixelSize, 1);
  // Size in the high 32 bits, code point in the low ones: 'A' (65) at 32 pixels is (32 << 32) |
  // 65, so no two pairs share a key.
  uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | static_cast<uint32_t>(codePoint);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  GlyphInfo info;
  SetSize(pixelSize);
  FT_Face face = impl_->face;
  if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) == 0) {
    // The face's glyph slot is reused by the next load, so everything needed is copied out here.
    const FT_Bitmap& bm = face->glyph->bitmap;
    info.width = static_cast<int>(bm.width);
    info.height = static_cast<int>(bm.rows);
    info.bearingX = face->glyph->bitmap_left;
    info.bearingY = face->glyph->bitmap_top;
    info.advance = face->glyph->advance.x / 64.0f;
    if (info.width > 0 && info.height > 0) {
      if (atlas_.Reserve(info.width, info.height, info.atlasX, info.atlasY)) {
        atlas_.Write(info.atlasX, info.atlasY, info.width, info.height, bm.buffer, std::abs(bm.pitch));
        info.inAtlas = true;
      } else if (!warnedFull_) {
        // The glyph keeps its size and advance, so text spacing holds even though nothing is
        // drawn; the warning comes once per font.
        warnedFull_ = true;
        Log::Warning("UI Font '" + name() + "': glyph atlas is full; further glyphs are left blank");
      }
    }
  }
  // Failed and blank glyphs are cached as well, so they are not tried again.
  return glyphs_.emplace(key, info).first->second;
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
  FT_Face face = impl_->face;
  if (!FT_HAS_KERNING(face)) return 0;
  // FT_KERNING_DEFAULT scales to the face's current size, so the size must be set first. The
  // result is in 1/64 pixel: -64 moves the pair one pixel closer.
  SetSize(std::max(pixelSize, 1));
  FT_Vector k{0, 0};
  FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &k);
  return k.x / 64.0f;
}

}  // namespace engine
