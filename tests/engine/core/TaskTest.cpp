/*
 * Runs coroutine tasks on a component and steps a Runtime by hand to see in which frame each wait
 * resumes and what ends a task early. StartCoroutine runs the body at once up to its first wait,
 * and later stretches run inside rt.Step. Progress is read from a log of strings or a tick
 * counter, and a destructor flag shows when a suspended task was freed.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

class Host : public Component {
  QUINDLE_COMPONENT(Host)
};

// The coroutine keeps only the reference to log across its waits, so the vector must outlive the
// task.
Task Steps(std::vector<std::string>& log) {
  log.push_back("start@" + std::to_string(Time::frameCount()));
  co_await NextFrame();
  log.push_back("frame@" + std::to_string(Time::frameCount()));
  co_await WaitForSeconds(0.5f);
  log.push_back("seconds@" + std::to_string(Time::frameCount()));
  // Resumes later in the same frame, not in the next one, so "seconds" and "eof" carry the same
  // number.
  co_await EndOfFrame();
  log.push_back("eof@" + std::to_string(Time::frameCount()));
}

Task Inner(std::vector<std::string>& log) {
  log.push_back("inner-a");
  co_await NextFrame();
  log.push_back("inner-b");
}

Task Outer(std::vector<std::string>& log) {
  log.push_back("outer-a");
  // Outer stays suspended until Inner returns, then goes on in the same step without losing a
  // frame.
  co_await Inner(log);
  log.push_back("outer-b");
}

// Reports the end of a coroutine whose loop never exits: the destructor can only run when the
// suspended frame itself is destroyed.
struct Guard {
  bool* flag;
  ~Guard() { *flag = true; }
};

Task Forever(bool* destroyed, int* ticks) {
  Guard g{destroyed};
  for (;;) {
    ++*ticks;
    co_await NextFrame();
  }
}

}  // namespace

TEST(Tasks, WaitsResumeAtTheRightFrames) {
  Runtime rt;
  auto* host = GameObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> log;
  rt.Step(0.1f);  // frame 1
  host->StartCoroutine(Steps(log));
  EXPECT_EQ(log, (std::vector<std::string>{"start@1"}));
  for (int i = 0; i < 8; ++i) rt.Step(0.1f);
  // frame 2 resumes; the 0.5 s wait began at time 0.2 and ends at frame 7.
  EXPECT_EQ(log, (std::vector<std::string>{"start@1", "frame@2", "seconds@7", "eof@7"}));
}

TEST(Tasks, NestedTaskRunsToItsEndFirst) {
  Runtime rt;
  auto* host = GameObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> log;
  TaskHandle h = host->StartCoroutine(Outer(log));
  EXPECT_TRUE(h.IsRunning());
  // This single step ends Inner's NextFrame and runs both bodies to their ends, so the handle
  // stops running here.
  rt.Step(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"outer-a", "inner-a", "inner-b", "outer-b"}));
  EXPECT_FALSE(h.IsRunning());
}

TEST(Tasks, StopWithObjectNotWithComponent) {
  struct Case {
    const char* what;
    bool stops;
  };
  // Disabling the component leaves the task running, while deactivating or destroying the object,
  // or deactivating its parent, ends it and frees its frame.
  for (Case c : {Case{"disable component", false}, Case{"deactivate object", true}, Case{"destroy object", true},
                 Case{"deactivate parent", true}}) {
    SCOPED_TRACE(c.what);
    Runtime rt;
    GameObject* parent = GameObject::Create("p");
    GameObject* go = GameObject::Create("h");
    go->transform()->SetParent(parent->transform());
    auto* host = go->AddComponent<Host>();
    bool destroyed = false;
    int ticks = 0;
    host->StartCoroutine(Forever(&destroyed, &ticks));
    rt.Step(0.1f);
    std::string what = c.what;
    if (what == "disable component") host->set_enabled(false);
    if (what == "deactivate object") go->SetActive(false);
    if (what == "destroy object") GameObject::Destroy(go);
    if (what == "deactivate parent") parent->SetActive(false);
    // Two ticks have happened by now: one inside StartCoroutine and one in the step above.
    int before = ticks;
    // Two steps tell the cases apart: a living task gains two ticks, while one on an object
    // awaiting destruction gains at most one.
    rt.Step(0.1f);
    rt.Step(0.1f);
    EXPECT_EQ(destroyed, c.stops);
    // A deferred destroy lets the task run in the frame that is still going.
    int allowed = what == "destroy object" ? 1 : 0;
    EXPECT_EQ(ticks > before + allowed, !c.stops);
    if (what == "deactivate object") {
      go->SetActive(true);  // stopped for good
      rt.Step(0.1f);
      EXPECT_EQ(ticks, before);
    }
  }
}

TEST(Tasks, StartOnInactiveObjectIsRefused) {
  Runtime rt;
  GameObject* go = GameObject::Create("h");
  auto* host = go->AddComponent<Host>();
  go->SetActive(false);
  bool destroyed = false;
  int ticks = 0;
  // Calling Forever only creates the suspended coroutine. As its body never starts, Guard is never
  // built and has no flag to set.
  TaskHandle h = host->StartCoroutine(Forever(&destroyed, &ticks));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(destroyed);  // the body never ran; the frame was only freed
}
