#include "engine/render/UIRenderer.h"

#include "engine/render/RenderSettings.h"

#include "engine/render/gl/GlApi.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Screen.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlError.h"
#include "engine/render/gl/GpuAssetCache.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/ShaderLibrary.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

namespace {

constexpr const char* kShader = "Quindle/UI";
// An atlas not drawn for this many frames gives its texture back (its font
// went away, or no text uses it any more).
constexpr uint64_t kAtlasIdleFrames = 600;

struct Vertex {
  float x, y;
  float u, v;
  uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex) == 20);

uint8_t Byte(float c) {
  c = c < 0 ? 0 : (c > 1 ? 1 : c);
  return static_cast<uint8_t>(c * 255.0f + 0.5f);  // NOLINT(bugprone-incorrect-roundings): c is in [0, 1]
}

}  // namespace

struct UIRenderer::Gpu {
  struct Atlas {
    GLuint texture = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
    uint64_t lastFrame = 0;
  };
  struct Sprite {
    std::weak_ptr<Texture> texture;
    bool failed = false;
  };

  GLuint vao = 0, vbo = 0, ebo = 0;
  size_t vertexBytes = 0;   // capacity of vbo
  size_t quadCapacity = 0;  // quads the index buffer covers
  std::vector<Vertex> vertices;
  std::unordered_map<const GlyphAtlas*, Atlas> atlases;
  std::unordered_map<std::string, Sprite> sprites;
  GLuint disc = 0;
  uint64_t frame = 0;

  ~Gpu() {
    // Without a context the objects went with it.
    if (!gl::GpuAssetCache::ContextCurrent()) return;
    for (auto& [atlas, entry] : atlases) glDeleteTextures(1, &entry.texture);
    if (disc) glDeleteTextures(1, &disc);
    if (ebo) glDeleteBuffers(1, &ebo);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
  }

  void Create() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);  // recorded in the VAO
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(gl::GpuMesh::kPositionLocation);
    glVertexAttribPointer(gl::GpuMesh::kPositionLocation, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          gl::BufferOffset(offsetof(Vertex, x)));
    glEnableVertexAttribArray(gl::GpuMesh::kUvLocation);
    glVertexAttribPointer(gl::GpuMesh::kUvLocation, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          gl::BufferOffset(offsetof(Vertex, u)));
    glEnableVertexAttribArray(gl::GpuMesh::kColorLocation);
    glVertexAttribPointer(gl::GpuMesh::kColorLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          gl::BufferOffset(offsetof(Vertex, r)));
    // The normal is not used by the UI shader; a constant keeps it defined.
    glDisableVertexAttribArray(gl::GpuMesh::kNormalLocation);
    glVertexAttrib3f(gl::GpuMesh::kNormalLocation, 0, 0, -1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  // Index buffer of at least `quads` quads (two triangles each, 0-1-2
  // 2-3-0). The VAO must be bound: it holds the index buffer binding.
  void EnsureQuads(size_t quads) {
    if (quads <= quadCapacity) return;
    size_t n = quadCapacity ? quadCapacity : 64;
    while (n < quads) n *= 2;
    std::vector<uint32_t> indices(n * 6);
    for (size_t q = 0; q < n; ++q) {
      const uint32_t v = static_cast<uint32_t>(q * 4);
      uint32_t* i = &indices[q * 6];
      i[0] = v, i[1] = v + 1, i[2] = v + 2, i[3] = v + 2, i[4] = v + 3, i[5] = v;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    quadCapacity = n;
  }

  void Upload() {
    const size_t bytes = vertices.size() * sizeof(Vertex);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > vertexBytes) vertexBytes = bytes * 2;
    // Fresh storage every frame (orphaning): the driver need not wait for
    // the previous frame's draws to finish with the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
  }

  // A texture for coverage (white, the coverage in alpha), left bound,
  // clamped at its edges.
  static GLuint MakeCoverageTexture(GLint minFilter) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
  }

  // Uploads one byte of coverage a pixel into the bound texture as white
  // RGBA with the coverage in alpha: the same texels a one-channel texture
  // swizzled to (1, 1, 1, r) gives, and ES 3.0 has no swizzles. The whole
  // level is sent again (`replace`: into the storage it has).
  void UploadCoverage(int width, int height, const uint8_t* coverage, bool replace, int level = 0) {
    // Made for the upload and given back after it: the RGBA copy of the
    // game's atlases is about 2 MB, and uploads are rare (new glyphs).
    std::vector<uint8_t> rgbaScratch(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
      uint8_t* texel = &rgbaScratch[i * 4];
      texel[0] = texel[1] = texel[2] = 255;
      texel[3] = coverage[i];
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (replace)
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaScratch.data());
    else glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgbaScratch.data());
  }

  // The atlas's texture, uploaded again when its content moved on. The
  // coverage rows go up as they are (top row first), so GL's v = 0 is the
  // atlas's top row: glyph quads flip v instead of the upload copying rows.
  GLuint AtlasTexture(const GlyphAtlas& atlas, FrameStats& stats) {
    Atlas& e = atlases[&atlas];
    e.lastFrame = frame;
    if (e.texture && e.version == atlas.version()) return e.texture;
    if (atlas.width() <= 0 || atlas.height() <= 0 ||
        atlas.pixels().size() < static_cast<size_t>(atlas.width()) * atlas.height())
      return 0;
    const bool fresh = e.texture == 0;
    if (fresh) {
      e.texture = MakeCoverageTexture(GL_LINEAR);
    } else {
      glBindTexture(GL_TEXTURE_2D, e.texture);
    }
    UploadCoverage(atlas.width(), atlas.height(), atlas.pixels().data(),
                   !fresh && e.width == atlas.width() && e.height == atlas.height());
    glBindTexture(GL_TEXTURE_2D, 0);
    e.version = atlas.version();
    e.width = atlas.width();
    e.height = atlas.height();
    ++stats.atlasUploads;
    return e.texture;
  }

  // The sprite's texture asset, or nullptr (warned once per path) when it
  // cannot be loaded.
  Texture* SpriteTexture(const std::string& path) {
    Sprite& s = sprites[path];
    if (s.failed) return nullptr;
    if (std::shared_ptr<Texture> t = s.texture.lock()) return t.get();
    std::shared_ptr<Texture> t = AssetDatabase::Current().Load<Texture>(path);
    if (!t) {
      s.failed = true;
      Log::Warning("UIRenderer: Draw: sprite texture `" + path + "` cannot be loaded; its quads are drawn flat.");
      return nullptr;
    }
    s.texture = t;
    return t.get();  // the database's cache keeps it alive
  }

  // A white disc touching the edges of its square, alpha = coverage, made
  // once. Rounded corners sample its quarters; its middle texels are opaque.
  GLuint DiscTexture() {
    if (disc) return disc;
    constexpr int kSize = 128;
    std::vector<uint8_t> alpha(static_cast<size_t>(kSize) * kSize);
    const float c = kSize * 0.5f;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const float dx = x + 0.5f - c, dy = y + 0.5f - c;
        const float edge = c - std::sqrt(dx * dx + dy * dy);  // pixels inside the rim
        alpha[y * kSize + x] = Byte(edge + 0.5f);
      }
    disc = MakeCoverageTexture(GL_LINEAR_MIPMAP_LINEAR);
    // The smaller levels are 2 x 2 averages worked out here: a software
    // driver makes them with a draw whose code it first has to generate,
    // which cost more than the rest of the first frame.
    int level = 0;
    for (int size = kSize;; size /= 2, ++level) {
      UploadCoverage(size, size, alpha.data(), false, level);
      if (size == 1) break;
      const int half = size / 2;
      for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x) {
          const uint8_t* row = &alpha[(2 * y) * size + 2 * x];
          alpha[y * half + x] = static_cast<uint8_t>((row[0] + row[1] + row[size] + row[size + 1] + 2) / 4);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return disc;
  }

  void DropIdleAtlases() {
    for (auto it = atlases.begin(); it != atlases.end();) {
      if (frame - it->second.lastFrame > kAtlasIdleFrames) {
        glDeleteTextures(1, &it->second.texture);
        it = atlases.erase(it);
      } else {
        ++it;
      }
    }
  }
};

UIRenderer::UIRenderer(ForwardRenderer& renderer) : renderer_(renderer), list_(std::make_unique<UIDrawList>()) {}

UIRenderer::~UIRenderer() { Uninstall(); }

void UIRenderer::Install() {
  renderer_.SetOverlayHook([this](int w, int h) { Draw(w, h); });
  installed_ = true;
}

void UIRenderer::Uninstall() {
  if (!installed_) return;
  renderer_.SetOverlayHook(nullptr);
  installed_ = false;
}

void UIRenderer::Draw(int widthPx, int heightPx) {
  list_->Clear();
  Canvas::BuildDrawLists(*list_);
  // The screen fade goes over everything, the UI included: one quad of its
  // colour, last.
  if (const float cover = RenderSettings::screenCover(); cover > 0) {
    UIDrawItem quad;
    quad.max = Vector2(static_cast<float>(Screen::width() > 0 ? Screen::width() : widthPx),
                       static_cast<float>(Screen::height() > 0 ? Screen::height() : heightPx));
    quad.color = RenderSettings::screenCoverColor();
    quad.color.a = cover;
    list_->items.push_back(quad);
  }
  Draw(*list_, widthPx, heightPx);
}

void UIRenderer::Draw(const UIDrawList& list, int widthPx, int heightPx) {
  stats_ = {};
  if (!renderer_.IsValid() || widthPx < 1 || heightPx < 1) return;
  if (!gpu_) {
    gpu_ = std::make_unique<Gpu>();
    gpu_->Create();
  }
  Gpu& g = *gpu_;
  ++g.frame;
  if (g.frame % 64 == 0) g.DropIdleAtlases();
  if (list.items.empty()) return;

  const gl::ShaderProgram* program = renderer_.shaders().Program(kShader);
  if (!program) return;  // the library has logged why
  gl::GpuAssetCache& assets = renderer_.gpuAssetsInternal();

  // Quads and the texture of each run of equal textures.
  struct Run {
    GLuint texture;
    size_t firstQuad, quads;
  };
  std::vector<Run> runs;
  g.vertices.clear();
  g.vertices.reserve(list.items.size() * 4);
  const std::string* lastPath = nullptr;
  GLuint lastPathTexture = 0;
  const GlyphAtlas* lastAtlas = nullptr;
  GLuint lastAtlasTexture = 0;
  const GLuint white = assets.WhiteTexture();
  for (const UIDrawItem& item : list.items) {
    if (item.color.a <= 0 || item.max.x <= item.min.x || item.max.y <= item.min.y) continue;
    GLuint texture = white;
    Vector2 uv0 = item.uvMin, uv1 = item.uvMax;
    switch (item.kind) {
      case UITextureKind::None: break;
      case UITextureKind::Sprite:
        if (item.texturePath.empty()) break;
        if (lastPath && *lastPath == item.texturePath) {
          texture = lastPathTexture;
        } else {
          Texture* t = g.SpriteTexture(item.texturePath);
          texture = t ? assets.TextureFor(*t) : 0;
          if (texture == 0) texture = white;
          lastPath = &item.texturePath;
          lastPathTexture = texture;
        }
        if (texture == white) ++stats_.missingTextures;
        break;
      case UITextureKind::Disc: texture = g.DiscTexture(); break;
      case UITextureKind::Glyphs:
        if (!item.atlas) continue;
        if (item.atlas != lastAtlas) {
          lastAtlas = item.atlas;
          lastAtlasTexture = g.AtlasTexture(*item.atlas, stats_);
        }
        if (lastAtlasTexture == 0) continue;
        texture = lastAtlasTexture;
        uv0.y = 1 - uv0.y;
        uv1.y = 1 - uv1.y;
        break;
    }
    const uint8_t r = Byte(item.color.r), gr = Byte(item.color.g), b = Byte(item.color.b), a = Byte(item.color.a);
    g.vertices.push_back({item.min.x, item.min.y, uv0.x, uv0.y, r, gr, b, a});
    g.vertices.push_back({item.max.x, item.min.y, uv1.x, uv0.y, r, gr, b, a});
    g.vertices.push_back({item.max.x, item.max.y, uv1.x, uv1.y, r, gr, b, a});
    g.vertices.push_back({item.min.x, item.max.y, uv0.x, uv1.y, r, gr, b, a});
    const size_t quad = g.vertices.size() / 4 - 1;
    if (runs.empty() || runs.back().texture != texture) runs.push_back({texture, quad, 1});
    else ++runs.back().quads;
  }
  if (runs.empty()) return;
  const size_t quads = g.vertices.size() / 4;

  glBindVertexArray(g.vao);
  g.EnsureQuads(quads);
  g.Upload();

  // UI pixels are Screen pixels; they cover the whole target.
  const float screenW = Screen::width() > 0 ? static_cast<float>(Screen::width()) : static_cast<float>(widthPx);
  const float screenH = Screen::height() > 0 ? static_cast<float>(Screen::height()) : static_cast<float>(heightPx);
  glViewport(0, 0, widthPx, heightPx);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Straight alpha over the image; the target's alpha moves towards 1 the
  // same way, so an opaque frame stays opaque.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  program->Use();
  program->SetMatrix4("u_ViewProjection", glm::ortho(0.0f, screenW, 0.0f, screenH, -1.0f, 1.0f));
  program->SetVector4("_Color", glm::vec4(1));
  program->SetInt("_MainTex", 0);
  glActiveTexture(GL_TEXTURE0);
  for (const Run& run : runs) {
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quads * 6), GL_UNSIGNED_INT,
                   gl::BufferOffset(run.firstQuad * 6 * sizeof(uint32_t)));
  }
  stats_.quads = static_cast<int>(quads);
  stats_.drawCalls = static_cast<int>(runs.size());

  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  gl::LogGlErrors("UIRenderer::Draw");
}

}  // namespace engine
