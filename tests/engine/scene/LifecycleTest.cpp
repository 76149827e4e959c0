#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/core/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

namespace {

std::vector<std::string>* g_calls = nullptr;

class Recorder : public Component {
  QUINDLE_COMPONENT(Recorder)
 public:
  std::string tag = "r";
  void Say(const char* what) {
    if (g_calls) g_calls->push_back(tag + "." + what);
  }
  void Awake() override { Say("Awake"); }
  void OnEnable() override { Say("OnEnable"); }
  void Start() override { Say("Start"); }
  void Update() override { Say("Update"); }
  void LateUpdate() override { Say("LateUpdate"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnDestroy() override { Say("OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  Recorder* Make(GameObject* go, const std::string& tag) {
    auto* r = go->AddComponent<Recorder>();
    r->tag = tag;
    return r;
  }
  Runtime rt;
  std::vector<std::string> calls;
};

}  // namespace

TEST_F(LifecycleTest, FrameOrderOfCalls) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();  // Awake/OnEnable run before tag is set
  r->tag = "a";
  rt.Step(1 / 60.f);
  rt.Step(1 / 60.f);
  std::vector<std::string> want = {"r.Awake",      "r.OnEnable", "a.Start",     "a.Update",
                                   "a.LateUpdate", "a.Update",   "a.LateUpdate"};
  EXPECT_EQ(calls, want);
}

TEST_F(LifecycleTest, InactiveObjectGetsNoCallsUntilActivated) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c");
  child->transform()->SetParent(parent->transform());
  parent->SetActive(false);
  calls.clear();
  Make(child, "c");
  EXPECT_TRUE(calls.empty());
  rt.Step(0.1f);
  EXPECT_TRUE(calls.empty());
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  rt.Step(0.1f);
  EXPECT_EQ(calls.back(), "c.LateUpdate");
  calls.clear();
  parent->SetActive(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable"}));
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
}

TEST_F(LifecycleTest, ChildWithOwnFlagOffStaysInactive) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c");
  child->transform()->SetParent(parent->transform());
  child->SetActive(false);
  Make(child, "c");
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(LifecycleTest, DisablingComponentCallsOnDisableOnly) {
  GameObject* go = GameObject::Create("a");
  Recorder* r = Make(go, "a");
  rt.Step(0.1f);
  calls.clear();
  r->set_enabled(false);
  rt.Step(0.1f);
  r->set_enabled(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrame) {
  GameObject* go = GameObject::Create("a");
  GameObject* kid = GameObject::Create("k");
  kid->transform()->SetParent(go->transform());
  Make(go, "a");
  Make(kid, "k");
  Handle<GameObject> h(go);
  Handle<GameObject> hk(kid);
  rt.Step(0.1f);
  calls.clear();
  GameObject::Destroy(go);
  EXPECT_TRUE(h);  // still there until the frame ends
  rt.Step(0.1f);
  EXPECT_FALSE(h);
  EXPECT_FALSE(hk);
  // The frame ran normally, then children went before their parents.
  std::vector<std::string> want = {"a.Update",    "k.Update",    "a.LateUpdate", "k.LateUpdate",
                                   "k.OnDisable", "k.OnDestroy", "a.OnDisable",  "a.OnDestroy"};
  EXPECT_EQ(calls, want);
  EXPECT_TRUE(rt.scenes().activeScene()->rootObjects().empty());
}

// The orders Component.h writes down: activation and deactivation walk
// parents before children, destruction children first (the last child
// first), components of one object in the order added, or the reverse.
TEST_F(LifecycleTest, HierarchyOrdersOfActivationDeactivationAndDestruction) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  Make(parent, "p1");
  Make(parent, "p2");
  for (const char* name : {"c1", "c2"}) {
    GameObject* child = GameObject::Create(name);
    child->transform()->SetParent(parent->transform());
    Make(child, name);
  }
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> want;
  };
  const Step steps[] = {
      {"activation",
       [&] { parent->SetActive(true); },
       {"p1.Awake", "p1.OnEnable", "p2.Awake", "p2.OnEnable", "c1.Awake", "c1.OnEnable", "c2.Awake", "c2.OnEnable"}},
      {"deactivation",
       [&] { parent->SetActive(false); },
       {"p1.OnDisable", "p2.OnDisable", "c1.OnDisable", "c2.OnDisable"}},
      {"reactivation", [&] { parent->SetActive(true); }, {"p1.OnEnable", "p2.OnEnable", "c1.OnEnable", "c2.OnEnable"}},
      {"destruction",
       [&] { GameObject::DestroyImmediate(parent); },
       {"c2.OnDisable", "c2.OnDestroy", "c1.OnDisable", "c1.OnDestroy", "p2.OnDisable", "p2.OnDestroy", "p1.OnDisable",
        "p1.OnDestroy"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    calls.clear();
    step.act();
    EXPECT_EQ(calls, step.want);
  }
}

namespace {
// Counts, in its Awake, the active objects below it.
class ChildCounter : public Component {
 public:
  const char* TypeName() const override { return "ChildCounter"; }
  int seen = -1;
  void Awake() override {
    seen = 0;
    for (Transform* t : transform()->children()) seen += t->gameObject()->activeInHierarchy() ? 1 : 0;
  }
};
}  // namespace

// A parent's Awake already sees its children as active when they are
// activated together, as a level item gathering its parts' materials needs.
TEST_F(LifecycleTest, AParentAwokenByActivationSeesItsActiveChildren) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  for (const char* name : {"a", "b", "off"}) GameObject::Create(name)->transform()->SetParent(parent->transform());
  parent->transform()->children()[2]->gameObject()->SetActive(false);
  auto* counter = parent->AddComponent<ChildCounter>();
  parent->SetActive(true);
  EXPECT_EQ(counter->seen, 2);
}

namespace {
class Killer : public Component {
  QUINDLE_COMPONENT(Killer)
 public:
  GameObject* victim = nullptr;
  void Update() override {
    if (victim) GameObject::DestroyImmediate(victim);
    victim = nullptr;
  }
};
}  // namespace

TEST_F(LifecycleTest, DestroyImmediateDuringUpdateIsSafe) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* k = a->AddComponent<Killer>();
  Make(b, "b");
  k->victim = b;
  rt.Step(0.1f);  // b gets Start (before a's Update), then is destroyed before its Update
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "b.Start", "b.OnDisable", "b.OnDestroy"}));
  EXPECT_EQ(GameObject::Find("b"), nullptr);
}

namespace {
// Frame calls declared at different levels: the frame loop visits only the
// components whose type has the call, so each must still get its own.
class TickBase : public Component {
 public:
  void Update() override { g_calls->push_back(name() + ".Update"); }
};
class Tick final : public TickBase {  // Update only from its base
  QUINDLE_COMPONENT(Tick)
};
class LateOnly final : public Component {
  QUINDLE_COMPONENT(LateOnly)
 public:
  void LateUpdate() override { g_calls->push_back(name() + ".LateUpdate"); }
};
class Plain final : public Component {  // no frame calls at all
  QUINDLE_COMPONENT(Plain)
};
class HandNamed final : public Component {  // TypeName written out, not by the macro
 public:
  const char* TypeName() const override { return "HandNamed"; }
  void LateUpdate() override { g_calls->push_back(name() + ".LateUpdate"); }
};
// Enables `other` from its Start.
class Enabler final : public Component {
  QUINDLE_COMPONENT(Enabler)
 public:
  Component* other = nullptr;
  void Start() override { other->set_enabled(true); }
};
}  // namespace

TEST_F(LifecycleTest, EveryComponentGetsTheFrameCallsItsTypeHasInCreationOrder) {
  GameObject* go = GameObject::Create("o");
  go->AddComponent<LateOnly>()->set_name("late");
  go->AddComponent<Plain>()->set_name("plain");
  go->AddComponent<Tick>()->set_name("tick");
  go->AddComponent<HandNamed>()->set_name("hand");
  Make(go, "rec");
  Tick* moved = GameObject::Create("p")->AddComponent<Tick>();
  moved->set_name("moved");
  GameObject::DontDestroyOnLoad(moved->gameObject());  // persistent scene: updated first
  calls.clear();
  rt.Step(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"rec.Start", "moved.Update", "tick.Update", "rec.Update",
                                             "late.LateUpdate", "hand.LateUpdate", "rec.LateUpdate"}));
}

// Objects and components taken out of the middle of a scene (destroyed now or
// at the end of the frame, a component alone, moved to the other scene and
// back) leave the rest in creation order, frame after frame, and the roots in
// hierarchy order; what comes in later goes last.
TEST_F(LifecycleTest, RemovalsInTheMiddleKeepTheOrderOfTheRest) {
  std::map<std::string, GameObject*> go;
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    Make(go[n] = GameObject::Create(n), n);
    if (go.size() == 3) go[n]->AddComponent<Tick>()->set_name("c2");
    if (go.size() == 5) go[n]->AddComponent<LateOnly>()->set_name("e2");
  }
  rt.Step(0.1f);
  auto frame = [&] {
    calls.clear();
    rt.Step(0.1f);
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.ends_with("Update")) out.push_back(c);
    return out;
  };
  auto roots = [&] {
    std::string out;
    for (GameObject* r : rt.scenes().activeScene()->rootObjects()) out += r->name();
    return out;
  };

  GameObject::DestroyImmediate(go["b"]);
  GameObject::Destroy(go["d"]);  // at the end of this frame
  GameObject::DestroyImmediate(go["c"]->GetComponent<Recorder>());
  GameObject::DontDestroyOnLoad(go["g"]);  // the persistent scene is updated first
  EXPECT_EQ(frame(), (std::vector<std::string>{"g.Update", "a.Update", "c2.Update", "d.Update", "e.Update", "f.Update",
                                               "h.Update", "g.LateUpdate", "a.LateUpdate", "d.LateUpdate",
                                               "e.LateUpdate", "e2.LateUpdate", "f.LateUpdate", "h.LateUpdate"}));
  EXPECT_EQ(roots(), "acefh");

  // After the lists closed up: the first and the last go, g comes back (last).
  GameObject::DestroyImmediate(go["a"]);
  GameObject::DestroyImmediate(go["h"]);
  ASSERT_TRUE(rt.scenes().MoveGameObjectToScene(go["g"], rt.scenes().activeScene()));
  Make(go["i"] = GameObject::Create("i"), "i");
  EXPECT_EQ(frame(),
            (std::vector<std::string>{"c2.Update", "e.Update", "f.Update", "g.Update", "i.Update", "e.LateUpdate",
                                      "e2.LateUpdate", "f.LateUpdate", "g.LateUpdate", "i.LateUpdate"}));
  EXPECT_EQ(roots(), "cefgi");

  // Roots moved by index between removals: the index counts roots only.
  GameObject::DestroyImmediate(go["e"]);
  go["c"]->transform()->SetSiblingIndex(2);
  EXPECT_EQ(roots(), "fgci");
  go["i"]->transform()->SetSiblingIndex(0);
  EXPECT_EQ(go["g"]->transform()->GetSiblingIndex(), 2);
  GameObject::DestroyImmediate(go["f"]);
  EXPECT_EQ(roots(), "igc");
  EXPECT_EQ(frame(), (std::vector<std::string>{"c2.Update", "g.Update", "i.Update", "g.LateUpdate", "i.LateUpdate"}));
}

// The same for the children of one object: their order, indices, lookups by
// path, and the order in which they go with their parent (last first).
TEST_F(LifecycleTest, ChildrenTakenOutOfTheMiddleKeepTheirSiblingsInOrder) {
  Transform* p = GameObject::Create("p")->transform();
  std::map<std::string, Transform*> t;
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) {
    t[n] = GameObject::Create(n)->transform();
    t[n]->SetParent(p);
    Make(t[n]->gameObject(), n);
  }
  auto names = [&] {
    std::string out;
    for (int i = 0; i < p->childCount(); ++i) out += p->GetChild(i)->gameObject()->name();
    return out;
  };
  GameObject::DestroyImmediate(t["b"]->gameObject());
  GameObject::Destroy(t["d"]->gameObject());
  rt.Step(0.1f);
  EXPECT_EQ(names(), "acef");
  GameObject::DestroyImmediate(t["c"]->gameObject());
  t["a"]->SetSiblingIndex(2);  // the index counts children only
  EXPECT_EQ(names(), "efa");
  EXPECT_EQ(t["f"]->GetSiblingIndex(), 1);
  EXPECT_EQ(p->Find("f"), t["f"]);
  EXPECT_EQ(p->Find("c"), nullptr);
  t["e"]->SetParent(nullptr);
  t["e"]->SetParent(p);  // back in, last
  EXPECT_EQ(names(), "fae");
  calls.clear();
  GameObject::DestroyImmediate(p->gameObject());
  std::vector<std::string> gone;
  for (const std::string& c : calls)
    if (c.ends_with("OnDestroy")) gone.push_back(c);
  EXPECT_EQ(gone, (std::vector<std::string>{"e.OnDestroy", "a.OnDestroy", "f.OnDestroy"}));
}

TEST_F(LifecycleTest, StartComesInTheFirstFrameAComponentIsActiveWhereverItWaits) {
  GameObject* a = GameObject::Create("a");
  Recorder* late = Make(a, "late");
  late->set_enabled(false);  // enabled before it ever started
  Make(GameObject::Create("s"), "steady");
  rt.Step(0.1f);
  calls.clear();
  rt.Step(0.1f);
  late->set_enabled(true);
  GameObject* fresh = GameObject::Create("f");
  Make(fresh, "kept");
  GameObject::DontDestroyOnLoad(fresh);  // moved into the persistent scene before its Start
  rt.Step(0.1f);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"steady.Update", "steady.LateUpdate", "late.OnEnable", "r.Awake", "r.OnEnable",
                                      "kept.Start", "late.Start", "kept.Update", "late.Update", "steady.Update",
                                      "kept.LateUpdate", "late.LateUpdate", "steady.LateUpdate"}));

  // Enabled from a Start in the active scene after the persistent one was passed: still this frame.
  Recorder* sleeper = Make(GameObject::Create("z"), "sleeper");
  sleeper->set_enabled(false);
  GameObject::DontDestroyOnLoad(sleeper->gameObject());
  GameObject::Create("e")->AddComponent<Enabler>()->other = sleeper;
  calls.clear();
  rt.Step(0.1f);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "sleeper.OnEnable");
  EXPECT_EQ(calls[1], "sleeper.Start");
}

TEST_F(LifecycleTest, ComponentLookups) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* c = GameObject::Create("c");
  b->transform()->SetParent(a->transform());
  c->transform()->SetParent(b->transform());
  Recorder* rc = Make(c, "c");
  b->SetActive(false);
  EXPECT_EQ(a->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(a->GetComponentInChildren<Recorder>(true), rc);
  EXPECT_EQ(c->GetComponentInParent<Transform>(true), c->transform());
  EXPECT_TRUE(rt.scenes().FindObjectsOfType<Recorder>().empty());
  EXPECT_EQ(rt.scenes().FindObjectsOfType<Recorder>(true).size(), 1u);
  b->SetActive(true);
  EXPECT_EQ(GameObject::Find("a/b/c"), c);
  EXPECT_EQ(GameObject::Find("c"), c);
  EXPECT_EQ(a->transform()->GetChild(0), b->transform());
}

namespace {
class Shape : public Component {
  QUINDLE_COMPONENT(Shape)
};
class Square final : public Shape {
  QUINDLE_COMPONENT(Square)
};
class Blob final : public Shape {};  // no macro of its own: Shape's name and key
class Lamp final : public Component {
  QUINDLE_COMPONENT(Lamp)
};
class Round : public Shape {
  QUINDLE_COMPONENT(Round)
};
struct Tag {
  virtual ~Tag() = default;
  int mark = 7;
};
class Ball final : public Tag, public Round {  // Component is not its first base
  QUINDLE_COMPONENT(Ball)
};
}  // namespace

// Lookups by type find exactly what a dynamic_cast would, whichever way the
// class is declared.
TEST_F(LifecycleTest, LookupsByTypeFindExactlyTheInstancesOfTheType) {
  GameObject* go = GameObject::Create("o");
  Shape* shape = go->AddComponent<Shape>();
  Blob* blob = go->AddComponent<Blob>();
  Square* square = go->AddComponent<Square>();
  Lamp* lamp = go->AddComponent<Lamp>();
  GameObject* child = GameObject::Create("c");
  child->transform()->SetParent(go->transform());
  Square* inner = child->AddComponent<Square>();
  EXPECT_EQ(go->GetComponents<Shape>(), (std::vector<Shape*>{shape, blob, square}));
  EXPECT_EQ(go->GetComponents<Blob>(), (std::vector<Blob*>{blob}));
  EXPECT_EQ(go->GetComponents<Square>(), (std::vector<Square*>{square}));
  EXPECT_EQ(go->GetComponent<Lamp>(), lamp);
  EXPECT_EQ(child->GetComponent<Lamp>(), nullptr);
  EXPECT_EQ(go->GetComponentsInChildren<Square>(), (std::vector<Square*>{square, inner}));
  EXPECT_EQ(child->GetComponentInParent<Lamp>(), lamp);
  // Tests against different classes in turn, on the same objects.
  Ball* ball = go->AddComponent<Ball>();
  Round* round = go->AddComponent<Round>();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(go->GetComponents<Shape>(), (std::vector<Shape*>{shape, blob, square, ball, round}));
    EXPECT_EQ(go->GetComponents<Round>(), (std::vector<Round*>{ball, round}));
    EXPECT_EQ(go->GetComponent<Round>(), static_cast<Round*>(ball));
    ASSERT_EQ(go->GetComponents<Tag>(), (std::vector<Tag*>{ball}));
    EXPECT_EQ(go->GetComponent<Tag>()->mark, 7);
    EXPECT_EQ(go->GetComponent<Ball>(), ball);
  }
  GameObject::DestroyImmediate(square);
  EXPECT_EQ(go->GetComponent<Square>(), nullptr);
  EXPECT_EQ(rt.scenes().FindObjectsOfType<Square>(), (std::vector<Square*>{inner}));
}

TEST_F(LifecycleTest, PersistentObjectsSurviveLoads) {
  GameObject* keep = GameObject::Create("keep");
  GameObject* drop = GameObject::Create("drop");
  GameObject::DontDestroyOnLoad(keep);
  Handle<GameObject> hk(keep), hd(drop);
  rt.scenes().SetLoader([](const SceneRequest& r) { return std::make_unique<Scene>(r.name); });
  rt.scenes().LoadScene("Next");
  EXPECT_EQ(rt.scenes().activeSceneName(), "Untitled");
  rt.Step(0.1f);
  EXPECT_EQ(rt.scenes().activeSceneName(), "Next");
  EXPECT_TRUE(hk);
  EXPECT_FALSE(hd);
  EXPECT_EQ(keep->scene(), rt.scenes().persistentScene());
}

TEST(TransformTest, WorldAndLocalStayInStep) {
  Runtime rt;
  GameObject* p = GameObject::Create("p");
  GameObject* c = GameObject::Create("c");
  p->transform()->SetPosition({1, 2, 3});
  p->transform()->SetEulerAngles({0, 90, 0});
  p->transform()->SetLocalScale({2, 2, 2});
  c->transform()->SetParent(p->transform(), false);
  c->transform()->SetLocalPosition({0, 0, 1});
  Vector3 w = c->transform()->position();
  EXPECT_NEAR(w.x, 3, 1e-5);  // yaw 90 turns +Z into +X, scaled by 2
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_NEAR(w.z, 3, 1e-5);
  c->transform()->SetParent(nullptr, true);
  EXPECT_NEAR(c->transform()->position().x, 3, 1e-5);
  EXPECT_NEAR(c->transform()->lossyScale().x, 2, 1e-5);
  EXPECT_NEAR(c->transform()->eulerAngles().y, 90, 1e-3);
}
