// The frame's phases and the hooks that run in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

namespace framehooks_test {

// Caller writes through this pointer, so it has to be set whenever one of its methods can run; the
// fixture points it at its own list for the length of a test.
std::vector<std::string>* g_said = nullptr;

class Caller : public Component {
  QUINDLE_COMPONENT(Caller)
 public:
  void Start() override { g_said->push_back("Start()"); }
  void Update() override { g_said->push_back("Update()"); }
  void LateUpdate() override { g_said->push_back("LateUpdate()"); }
  void OnDestroy() override { g_said->push_back("OnDestroy()"); }
};

// Indexed by the FramePhase value, so the order here has to match the enum's.
const char* const kNames[kFramePhaseCount] = {"Input", "Physics",    "Start",  "Update",     "Tasks",    "Tweens",
                                              "Audio", "LateUpdate", "Render", "EndOfFrame", "Destroys", "SceneLoad"};

class FrameHooksTest : public ::testing::Test {
 protected:
  void SetUp() override { g_said = &said; }
  void TearDown() override { g_said = nullptr; }
  // The hook keeps its own copy of the text but reaches the list through the fixture, which owns
  // the runtime too.
  Runtime::HookId Say(FramePhase p, const std::string& what) {
    return rt.AddFrameHook(p, [this, what] { said.push_back(what); });
  }
  std::vector<std::string> said;
  Runtime rt;
};

// Every phase runs once a frame, in its place; its own work comes before its
// hooks, whatever order the hooks were added in.
TEST_F(FrameHooksTest, PhasesRunInTheirOrderWithTheirOwnWorkFirst) {
  // Added from the last phase to the first, so running hooks simply in the order of adding would
  // put SceneLoad first and fail.
  for (int p = kFramePhaseCount - 1; p >= 0; --p) Say(static_cast<FramePhase>(p), kNames[p]);
  GameObject* go = GameObject::Create("caller");
  go->AddComponent<Caller>();
  // This frame uses up the one call of Start(), which is why the checked frame below has the
  // \"Start\" hook but no \"Start()\".
  rt.Step(0.1f);
  said.clear();
  // Destroy only marks the object: it still gets Update() and LateUpdate() in the next frame, and
  // OnDestroy() comes in the Destroys phase, ahead of that phase's hook.
  GameObject::Destroy(go);
  rt.Step(0.1f);
  EXPECT_EQ(said, (std::vector<std::string>{"Input", "Physics", "Start", "Update()", "Update", "Tasks", "Tweens",
                                            "Audio", "LateUpdate()", "LateUpdate", "Render", "EndOfFrame",
                                            "OnDestroy()", "Destroys", "SceneLoad"}));
}

// Hooks of one phase run in the order they were added; edits made by a
// running hook keep that order and never call a removed hook.
TEST_F(FrameHooksTest, HooksRunInTheOrderAddedAndEditsWhileRunningAreSafe) {
  struct Case {
    const char* name;
    std::vector<std::string> first, second;  // what the two frames say
  };
  // A hook added to the running phase waits for the next frame, while one added to a phase still
  // to come runs in the same frame. So d is missing from the first list when added at Update, but
  // present when added at Render.
  const Case cases[] = {
      {"nothing", {"a", "b", "c"}, {"a", "b", "c"}},
      {"a removes c", {"a", "b"}, {"a", "b"}},
      {"b removes itself", {"a", "b", "c"}, {"a", "c"}},
      {"a adds d at its phase", {"a", "b", "c"}, {"a", "b", "c", "d"}},
      {"a adds d at a later phase", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"a adds d and removes it", {"a", "b", "c"}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    said.clear();
    Runtime rt2;
    const std::string name = c.name;
    // Captured by reference because the ids are known only after the hooks are added: a reads cId,
    // which is set after a itself was added.
    Runtime::HookId b = 0, cId = 0, d = 0;
    bool edited = false;
    rt2.AddFrameHook(FramePhase::Update, [&] {
      said.push_back("a");
      // The edit is made once. Otherwise the second frame would add another d, and the Render case
      // would end in \"d\", \"d\".
      if (edited) return;
      edited = true;
      if (name == "a removes c") rt2.RemoveFrameHook(cId);
      if (name == "a adds d at its phase") d = rt2.AddFrameHook(FramePhase::Update, [&] { said.push_back("d"); });
      if (name == "a adds d at a later phase") d = rt2.AddFrameHook(FramePhase::Render, [&] { said.push_back("d"); });
      if (name == "a adds d and removes it") {
        d = rt2.AddFrameHook(FramePhase::Update, [&] { said.push_back("d"); });
        rt2.RemoveFrameHook(d);
      }
    });
    b = rt2.AddFrameHook(FramePhase::Update, [&] {
      said.push_back("b");
      // b has already spoken when it removes itself, so the first frame lists it and the second
      // does not; c must still run after it.
      if (name == "b removes itself") rt2.RemoveFrameHook(b);
    });
    cId = rt2.AddFrameHook(FramePhase::Update, [&] { said.push_back("c"); });
    rt2.Step(0.1f);
    EXPECT_EQ(said, c.first) << c.name;
    said.clear();
    rt2.Step(0.1f);
    EXPECT_EQ(said, c.second) << c.name;
  }
}

}  // namespace framehooks_test
