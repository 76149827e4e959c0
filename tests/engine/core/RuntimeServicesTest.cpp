// The services behind the static facades belong to the runtime that is
// current: a second runtime sees none of the first one's, and the first gets
// its own back when the second goes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/render/internal/RenderInternal.h"
#include "engine/render/internal/TextureInternal.h"

using namespace engine;

namespace {

template <class T>
struct Facade {
  static std::function<void()> Install(std::shared_ptr<T>& keep) {
    return [&keep] {
      keep = std::make_shared<T>();
      T::SetCurrent(keep.get());
    };
  }
};

bool PrefsInstalled(const Preferences* p) {
  LogCapture quiet;  // the fallback store warns once
  return &Preferences::Current() == p;
}

}  // namespace

TEST(RuntimeServices, EachFacadeAnswersForTheCurrentRuntimeOnly) {
  std::shared_ptr<AudioSystem> audio;
  std::shared_ptr<Haptics> haptics;
  std::shared_ptr<Application> app;
  std::shared_ptr<Preferences> prefs;
  struct Case {
    const char* name;
    std::function<void()> install;
    std::function<bool()> installed;  // the current runtime answers with the one installed
    std::function<bool()> none;       // the current runtime answers with none
  };
  const Case cases[] = {
      {"AudioSystem", Facade<AudioSystem>::Install(audio), [&] { return AudioSystem::Current() == audio.get(); },
       [] { return AudioSystem::Current() == nullptr; }},
      {"Haptics", Facade<Haptics>::Install(haptics), [&] { return Haptics::Current() == haptics.get(); },
       [] { return Haptics::Current() == nullptr; }},
      {"Application", Facade<Application>::Install(app), [&] { return Application::Current() == app.get(); },
       [] { return Application::Current() == nullptr; }},
      {"Preferences", Facade<Preferences>::Install(prefs), [&] { return PrefsInstalled(prefs.get()); },
       [&] { return !PrefsInstalled(prefs.get()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Runtime first;
      c.install();
      EXPECT_TRUE(c.installed());
      {
        Runtime second;
        EXPECT_TRUE(c.none());
      }
      EXPECT_TRUE(c.installed());
    }
    EXPECT_TRUE(c.none());  // no runtime at all

    LogCapture log;
    c.install();  // without a runtime: nothing is installed, and the log says so
    EXPECT_TRUE(c.none());
    EXPECT_TRUE(log.ContainsSubstring("SetCurrent: no runtime to install into; nothing installed."));
  }
}

// The renderer's entry points (Graphics::Blit, RenderTexture::Create,
// Camera::Render and the camera drawing now) are the services of the runtime
// the renderer was installed in.
TEST(RuntimeServices, RendererBackendsBelongToTheirRuntime) {
  Runtime first;
  int blits = 0;
  RenderInternal::SetGraphicsBackend({[&](RenderTexture*, RenderTexture*, Material*, int) { ++blits; }, {}});
  TextureInternal::SetRenderTextureHook([](RenderTexture&, bool create) { return !create; });
  int renders = 0;
  RenderInternal::SetCameraRenderHandler([&](Camera&) { ++renders; });
  Camera* camera = GameObject::Create("Camera")->AddComponent<Camera>();
  RenderInternal::SetCurrentCamera(camera);

  RenderTexture texture(4, 4, 0, 1);
  Graphics::Blit(&texture, nullptr);
  EXPECT_FALSE(texture.Create());  // the hook refuses, so it ran
  camera->Render();
  EXPECT_EQ(Camera::current(), camera);
  {
    Runtime second;
    LogCapture log;
    Graphics::Blit(&texture, nullptr);
    EXPECT_TRUE(texture.Create());  // no hook here: nothing to make on a GPU
    camera->Render();               // no renderer here: a warning, no draw
    EXPECT_EQ(Camera::current(), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  }
  EXPECT_EQ(blits, 1);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(Camera::current(), camera);
}
