// Frames of the first level at the game's portrait size under the machine's
// GL (llvmpipe on CI): draw alone with and without the screen transition,
// with every effect off (the room as it was before the effects), on (bloom,
// the highlight glowing around every target, the floor a mirror, the edge
// filter) or with the edge filter alone (effects:2), at 4, 2 or 1 samples per
// pixel; the update alone, and the whole
// frame; and a HUD-sized UI drawn over it. The 2-core figure comes from the
// same cases run under `taskset -c 0,1` with LP_NUM_THREADS=2
// (scripts/bench-frame-2core). Needs a display (run under xvfb-run without
// one); skipped otherwise.
//
// QUINDLE_BENCH_PASSES=1: the whole-frame cases also time each pass of the
// renderer (a glFinish before and after each, so the frames run slower) and
// print a table of them to stderr, median ms per frame over the case's
// frames; QUINDLE_BENCH_PASSES=2 times each mesh of the opaque pass too.
// QUINDLE_BENCH_ASSETS=DIR: the game's data (scenes, shaders) from
// DIR instead of the source tree, so that two builds can be run on the same
// shaders, or a build against a copy of earlier shaders.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/input/Screen.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/UIRenderer.h"
#include "engine/render/gl/PassTimings.h"
#include "engine/render/gl/Png.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/AssetDatabase.h"
#include "game/effects/HighlightCommandBuffer.h"
#include "game/effects/HighlightImageEffect.h"
#include "game/effects/MirrorReflection.h"
#include "game/level/ScreenColorTransition.h"
#include "game/quote/MeshFont.h"
#include "game/quote/MeshTextGenerator.h"
#include "game/quote/Quote.h"
#include "engine/scene/AssetDatabase.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kNoMirror = 1, kNoBloom = 2, kNoHighlight = 3;

struct Level {
  Window window;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<ForwardRenderer> renderer;
  ScreenColorTransition* fade = nullptr;
  std::string problem;

  Level() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      problem = "no display: run the benchmarks under xvfb-run";
      return;
    }
    problem = window.Open({.title = "bench", .width = kWidth, .height = kHeight, .hidden = true, .vsync = false});
    if (!problem.empty()) return;
    rt = std::make_unique<Runtime>();
    if (const char* assets = std::getenv("QUINDLE_BENCH_ASSETS"); assets && *assets) rt->SetAssetsRoot(assets);
    EngineServices::Install(*rt);
    SceneManagerInternal::SetActiveScene(rt->scenes(), SceneLoader::LoadByName("Level1"));
    Screen::SetResolution(kWidth, kHeight);
    renderer = std::make_unique<ForwardRenderer>();
    renderer->SetOutputSize(kWidth, kHeight);
    problem = renderer->Initialize();
    if (!problem.empty()) return;
    // As the game draws in its window (the window hidden here: under Xvfb's
    // software GL its back buffer keeps its pixels all the same).
    renderer->SetWindowIsOutput(true);
    rt->Step(1 / 60.0f);
    Camera* cam = Camera::main();
    if (!cam) {
      problem = "Level1 has no main camera";
      return;
    }
    fade = cam->gameObject()->GetComponent<ScreenColorTransition>();
    if (!fade) fade = cam->gameObject()->AddComponent<ScreenColorTransition>();
    if (!fade->material) fade->material = std::make_shared<Material>(Shader::Find("Quindle/ScreenTransition"));
    SetFade(false);
    SetEffects(false);
  }
  ~Level() {
    renderer.reset();
    rt.reset();
  }
  // Every effect on or off. On: bloom at the level's resting setting (or a
  // gentle one when the level has none), the highlight glowing at full alpha
  // around every target (as during a removal or a tap), the floor a mirror,
  // and the post-processing layer with its edge filter.
  // `edgeFilterOnly`: the layer's edge filter and nothing else.
  // `without`: every effect on but this one (kNoMirror, kNoBloom, kNoHighlight),
  // to see what each costs in the whole frame.
  void SetEffects(bool on, bool edgeFilterOnly = false, int without = 0) {
    SceneManager& scenes = rt->scenes();
    Camera* cam = Camera::main();
    auto* layer = cam->gameObject()->GetComponent<PostProcessLayer>();
    if (!layer) layer = cam->gameObject()->AddComponent<PostProcessLayer>();
    // With every effect on, the quality level picks the edge filter, as in the game.
    layer->antialiasingMode = edgeFilterOnly ? LayerAntiAliasing::Fxaa
                              : on           ? LayerAntiAliasing::FromQuality
                                             : LayerAntiAliasing::None;
    layer->set_enabled(on || edgeFilterOnly);
    auto* volume = scenes.FindObjectOfType<PostProcessVolume>(true);
    if (!volume) {
      volume = GameObject::Create("BenchVolume")->AddComponent<PostProcessVolume>();
      volume->sharedProfile = std::make_shared<PostProcessProfile>();
    }
    PostProcessProfile* profile = volume->profileInUse();
    if (profile && profile->bloom.intensity <= 0) profile->bloom.intensity = 1, profile->bloom.threshold = 0.9f;
    volume->set_enabled(on && without != kNoBloom);

    if (auto* highlight = scenes.FindObjectOfType<HighlightCommandBuffer>()) {
      highlight->items_.clear();
      if (on && without != kNoHighlight) {
        std::vector<Renderer*> targets;
        for (RemovalTarget* t : scenes.FindObjectsOfType<RemovalTarget>())
          if (auto* r = t->gameObject()->GetComponent<Renderer>()) targets.push_back(r);
        highlight->ShowDissolveEffect(targets, false);
      }
      if (auto* effect = cam->gameObject()->GetComponent<HighlightImageEffect>())
        if (effect->material) effect->material->SetFloat("_Alpha", on && without != kNoHighlight ? 1.0f : 0.0f);
      highlight->Update();  // records the chain (or nothing) for the frames to come
    }

    GameObject* floor = scenes.FindObject("Room/Walls/Floor");
    if (floor) {
      auto* renderer = floor->GetComponent<MeshRenderer>();
      if (!floorMaterial) floorMaterial = renderer->sharedMaterial();
      auto* mirror = floor->GetComponent<MirrorReflection>();
      if (!mirror) mirror = floor->AddComponent<MirrorReflection>();
      const bool mirrored = on && without != kNoMirror;
      mirror->set_enabled(mirrored);
      renderer->SetSharedMaterial(mirrored ? AssetDatabase::Current().Load<Material>("materials/Mirror.json")
                                           : floorMaterial);
    }
  }
  std::shared_ptr<Material> floorMaterial;

  void SetFade(bool on) {
    fade->alpha = on ? 0.5f : 0;
    fade->delta = 0;
    fade->set_enabled(on);
  }
};

// Processor time of the whole process (every thread: the software
// rasteriser's too), in milliseconds. Steadier than the wall clock on a
// shared machine, where other work stretches the wall time of each frame.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// With QUINDLE_BENCH_PICTURES=DIR, the last frame of a case is written to
// DIR as a PNG named after the case and the quality level, so a change meant
// to be invisible can be checked picture by picture.
void SavePicture(std::string name, ForwardRenderer& renderer) {
  const char* dir = std::getenv("QUINDLE_BENCH_PICTURES");
  if (!dir || !*dir) return;
  name += std::string("-") + QualitySettings::LevelName(QualitySettings::level()) + ".png";
  std::string error;
  if (!gl::WritePng(std::string(dir) + "/" + name, renderer.outputWidth(), renderer.outputHeight(),
                    renderer.ReadFrame(), &error))
    std::fprintf(stderr, "%s\n", error.c_str());
}

// The table of a case's timed passes (QUINDLE_BENCH_PASSES), to stderr.
void PrintPassTable(const std::string& name, const gl::PassTimings& timings) {
  std::fprintf(stderr, "\n%s: passes over %d frames, ms per frame (median, min, max), calls per frame\n", name.c_str(),
               timings.frames());
  double sum = 0;
  for (const gl::PassTimings::Row& row : timings.Table()) {
    std::fprintf(stderr, "  %-64s %7.3f %7.3f %7.3f  %4.1f\n", row.name.c_str(), row.medianMs, row.minMs, row.maxMs,
                 row.callsPerFrame);
    sum += row.medianMs;
  }
  std::fprintf(stderr, "  %-64s %7.3f\n", "sum of the medians", sum);
}

// 0: no pass timing, 1: every pass, 2: each opaque mesh too.
int TimingPasses() {
  const char* on = std::getenv("QUINDLE_BENCH_PASSES");
  return on && *on ? std::atoi(on) : 0;
}

Level& Shared() {
  static Level level;
  return level;
}

void Draw(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  l.SetFade(state.range(0) != 0);
  l.SetEffects(state.range(1) == 1, state.range(1) == 2);
  l.renderer->SetMsaaSamples(static_cast<int>(state.range(2)));
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    l.renderer->RenderFrame();
    glFinish();
  }
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = l.renderer->lastFrameStats().drawCalls;
  state.counters["passes"] = l.renderer->lastFrameStats().imagePasses;
  state.counters["cameras"] = l.renderer->lastFrameStats().cameras;
  SavePicture("draw-transition" + std::to_string(state.range(0)) + "-effects" + std::to_string(state.range(1)) +
                  "-msaa" + std::to_string(state.range(2)),
              *l.renderer);
  l.SetFade(false);
  l.SetEffects(false);
  l.renderer->SetMsaaSamples(4);
}

// A quote of 40 letters, solved (flat and in line, every letter shown), in
// front of Level1's room: the letters' draw calls over the room's.
void DrawQuote(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  GameObject* holder = GameObject::Create("QuoteGenerator");
  auto* generator = holder->AddComponent<MeshTextGenerator>();
  generator->meshFont = AssetDatabase::Current().Load<MeshFont>("fonts/Quote.meshfont.json");
  generator->material = AssetDatabase::Current().Load<Material>("materials/QuoteLetters.json");
  generator->text = "Every colour waits\nits turn, and turns\nand again";  // 40 letters
  generator->letterRotation = Vector3(0, 0, -90);
  generator->GenerateQuoteInstance();
  GameObject* quote = GameObject::Find("QuoteInstance");
  if (!quote) {
    state.SkipWithError("no quote was generated");
    return;
  }
  quote->GetComponent<Quote>()->set_enabled(false);  // shown as solved, the room kept
  quote->GetComponent<Quote>()->SetCharacterRenderersEnabled();
  const int letters = quote->transform()->childCount();
  for (auto _ : state) {
    l.renderer->RenderFrame();
    glFinish();
  }
  state.counters["letters"] = letters;
  state.counters["draws"] = l.renderer->lastFrameStats().drawCalls;
  GameObject::DestroyImmediate(quote);
  GameObject::DestroyImmediate(holder);
}

void Update(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  for (auto _ : state) l.rt->Step(1 / 60.0f);
}

// A whole frame (update, draw, present). With effects as the game ships
// them (samples per pixel and edge filter from the quality level, High
// unless QUINDLE_BENCH_QUALITY says low or medium), every effect on and kept
// on: the highlight's batch is shown again when it leaves and its fade is
// held at full; without, as the room was before the effects (four samples
// per pixel, nothing else).
// `moving`: one target is nudged up and back in turn every frame, so that
// the mirror, which keeps its reflection while the room stands still, draws
// it every frame.
void WholeFrame(benchmark::State& state, bool effects, int without = 0, bool fading = false, bool moving = false) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  QualityLevel quality = QualityLevel::High;
  if (const char* q = std::getenv("QUINDLE_BENCH_QUALITY")) QualitySettings::ParseLevel(q, quality);
  QualitySettings::SetLevel(quality);
  l.SetEffects(effects, false, without);
  l.SetFade(fading);
  l.renderer->SetMsaaSamples(effects ? 0 : 4);
  auto* highlight = l.rt->scenes().FindObjectOfType<HighlightCommandBuffer>();
  HighlightImageEffect* glow = Camera::main()->gameObject()->GetComponent<HighlightImageEffect>();
  l.renderer->AttachTo(*l.rt);
  int64_t kept = 0;  // pictures kept (a mirror's, while nothing it shows moved)
  RemovalTarget* nudged = moving ? l.rt->scenes().FindObjectOfType<RemovalTarget>() : nullptr;
  if (moving && !nudged) {
    state.SkipWithError("Level1 has no target to move");
    return;
  }
  int64_t frame = 0;
  gl::PassTimings timings;
  timings.eachMesh = TimingPasses() >= 2;
  if (TimingPasses() > 0) l.renderer->SetPassTimingsInternal(&timings);
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    {
      // The frame's update and what its passes leave out.
      gl::PassTimings::Scope timed(l.renderer->passTimingsInternal(), [] { return std::string("update, the rest"); });
      if (nudged) {
        Transform* t = nudged->transform();
        t->SetPosition(t->position() + Vector3(0, (frame++ % 2 == 0) ? 0.01f : -0.01f, 0));
      }
      if (effects && without != kNoHighlight && highlight && glow && glow->material) {
        if (highlight->items_.empty()) l.SetEffects(true, false, without);
        Tweens::Kill(glow->material.get());
        glow->material->SetFloat("_Alpha", 1);
      }
      l.rt->Step(1 / 60.0f);
      l.renderer->Present(kWidth, kHeight);
      glFinish();
    }
    kept += l.renderer->lastFrameStats().picturesKept;
    if (l.renderer->passTimingsInternal()) timings.EndFrame();
  }
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  const std::string name = !effects  ? "frame_noeffects"
                           : without ? "frame_without" + std::to_string(without)
                           : fading  ? "frame_fading"
                           : moving  ? "frame_moving"
                                     : "frame";
  SavePicture(name, *l.renderer);
  if (l.renderer->passTimingsInternal()) {
    l.renderer->SetPassTimingsInternal(nullptr);
    PrintPassTable(name + "-" + QualitySettings::LevelName(quality), timings);
  }
  l.SetFade(false);
  l.renderer->Detach();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["passes"] = l.renderer->lastFrameStats().imagePasses;
  state.counters["cameras"] = l.renderer->lastFrameStats().cameras;
  state.counters["kept"] = static_cast<double>(kept) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  l.SetEffects(false);
  l.renderer->SetMsaaSamples(4);
}

// A HUD of 40 flat panels and 8 labels of 12 letters (about 130 quads, two
// textures) drawn over the output image; arg 1 builds the draw list too,
// arg 0 only draws a list built once.
void DrawUi(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  GameObject* canvas = GameObject::Create("BenchCanvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<RectTransform>();
  for (int i = 0; i < 48; ++i) {
    GameObject* go = GameObject::Create("Item");
    go->transform()->SetParent(canvas->transform(), false);
    const int column = i % 6, row = i / 6;
    go->AddComponent<RectTransform>()->Place(
        {static_cast<float>(column) / 6.0f + 0.08f, static_cast<float>(row) / 8.0f + 0.06f}, {160, 100});
    if (i % 6 == 5) {
      Text* t = go->AddComponent<Text>();
      t->text = "Level " + std::to_string(i) + " done";
      t->fontSize = 36;
    } else {
      go->AddComponent<Image>()->SetColor(Color(0.2f, 0.3f, 0.4f, 0.6f));
    }
  }
  UIRenderer ui(*l.renderer);
  UIDrawList list;
  Canvas::BuildDrawLists(list);
  l.renderer->RenderFrame();
  gl::RenderTexture::BindDefault(kWidth, kHeight);
  for (auto _ : state) {
    if (state.range(0) != 0) ui.Draw(kWidth, kHeight);
    else ui.Draw(list, kWidth, kHeight);
    glFinish();
  }
  state.counters["quads"] = ui.lastFrameStats().quads;
  state.counters["calls"] = ui.lastFrameStats().drawCalls;
  GameObject::DestroyImmediate(canvas);
}

}  // namespace

BENCHMARK(DrawUi)
    ->Name("Render/UI_540x960/draw")
    ->ArgName("build")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Draw)
    ->Name("Render/Level1_540x960/draw")
    ->ArgNames({"transition", "effects", "msaa"})
    ->Args({0, 0, 4})
    ->Args({1, 0, 4})
    ->Args({0, 1, 4})
    ->Args({0, 1, 1})
    ->Args({0, 0, 1})
    ->Args({0, 0, 2})
    ->Args({0, 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DrawQuote)->Name("Render/Level1_540x960/quote40_draw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Update)->Name("Render/Level1_540x960/update")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WholeFrame, effects, true)
    ->Name("Render/Level1_540x960/frame")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Every effect on, the screen half faded (the fade rides in the
// post-processing pass).
BENCHMARK_CAPTURE(WholeFrame, fading, true, 0, true)
    ->Name("Render/Level1_540x960/frame_fading")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Every effect on, something in the room moving every frame.
BENCHMARK_CAPTURE(WholeFrame, moving, true, 0, false, true)
    ->Name("Render/Level1_540x960/frame_moving")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Every effect but one: what each costs in the whole frame.
void WholeFrameWithout(benchmark::State& state) { WholeFrame(state, true, static_cast<int>(state.range(0))); }
BENCHMARK(WholeFrameWithout)
    ->Name("Render/Level1_540x960/frame_without")
    ->ArgName("effect")
    ->Arg(kNoMirror)
    ->Arg(kNoBloom)
    ->Arg(kNoHighlight)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WholeFrame, noeffects, false)
    ->Name("Render/Level1_540x960/frame_noeffects")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
