// Subscriptions end with their listener: a raise never reaches a component
// that is gone, nor a listener whose token is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Runtime.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

std::vector<std::string>* g_calls = nullptr;

class Ear : public Component {
  QUINDLE_COMPONENT(Ear)
 public:
  std::string tag;
  std::function<void()> onHeard;
  void Heard(int value) {
    g_calls->push_back(tag + std::to_string(value));
    if (onHeard) onHeard();
  }
};

struct PlainEar {
  std::string tag;
  void Heard(int value) { g_calls->push_back(tag + std::to_string(value)); }
};

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  Ear* MakeEar(const std::string& tag) {
    auto* ear = GameObject::Create(tag)->AddComponent<Ear>();
    ear->tag = tag;
    event.Subscribe(ear, &Ear::Heard);
    return ear;
  }
  Runtime rt;
  std::vector<std::string> calls;
  Event<int> event;
};

}  // namespace

TEST_F(EventTest, ADestroyedListenerThatNeverUnsubscribedIsNotCalled) {
  struct Case {
    const char* name;
    void (*destroy)(Ear*);
  };
  const Case cases[] = {
      {"component destroyed now", [](Ear* e) { GameObject::DestroyImmediate(e); }},
      {"its object destroyed now", [](Ear* e) { GameObject::DestroyImmediate(e->gameObject()); }},
      {"destroyed at the end of the frame", [](Ear* e) { GameObject::Destroy(e->gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    Ear* gone = MakeEar("gone");
    Ear* kept = MakeEar("kept");
    c.destroy(gone);
    rt.Step(1.0f / 60);  // frees the memory of everything destroyed
    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"kept1"}));
    GameObject::DestroyImmediate(kept->gameObject());
    rt.Step(1.0f / 60);
    EXPECT_TRUE(event.empty());
  }
}

TEST_F(EventTest, AListenerDestroyedDuringARaiseIsNotCalledByIt) {
  Ear* first = MakeEar("first");
  Ear* second = MakeEar("second");
  first->onHeard = [second] { GameObject::DestroyImmediate(second->gameObject()); };
  event.Raise(1);
  event.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first1", "first2"}));
  EXPECT_EQ(event.size(), 1u);
}

TEST_F(EventTest, ATokenEndsItsSubscriptionWhenResetOrDestroyed) {
  PlainEar a{"a"}, b{"b"};
  Subscription kept = event.Listen(&a, &PlainEar::Heard);
  {
    Subscription scoped = event.Listen(&b, &PlainEar::Heard);
    event.Raise(1);
    EXPECT_TRUE(scoped.IsActive());
  }
  event.Raise(2);
  Subscription moved = std::move(kept);  // the subscription goes with the token
  EXPECT_FALSE(kept.IsActive());         // NOLINT(bugprone-use-after-move): what a move leaves is the point
  event.Raise(3);
  moved.Reset();
  event.Raise(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
  EXPECT_TRUE(event.empty());

  // Unsubscribe also ends a token's subscription; the token then ends nothing.
  Subscription again = event.Listen(&a, &PlainEar::Heard);
  event.Unsubscribe(&a, &PlainEar::Heard);
  event.Raise(5);
  EXPECT_EQ(calls.size(), 4u);
}

// Ended subscriptions are swept out only now and then: between sweeps many of
// them, at the same address as live ones, change nothing that a raise, an
// unsubscribe or the count sees.
TEST_F(EventTest, EndedSubscriptionsWaitingForASweepAreInert) {
  PlainEar ear{"e"};
  std::vector<Subscription> live;
  for (int i = 0; i < 100; ++i) {
    Subscription ended = event.Listen(&ear, &PlainEar::Heard);
    if (i % 10 == 0) live.push_back(std::move(ended));
  }  // 90 ended, 10 live, all the same listener and method
  EXPECT_EQ(event.size(), 10u);
  event.Unsubscribe(&ear, &PlainEar::Heard);  // takes out one live handler
  event.Raise(1);
  EXPECT_EQ(calls.size(), 9u);
  live.clear();
  EXPECT_TRUE(event.empty());
  Ear* after = MakeEar("after");
  event.Raise(2);
  EXPECT_EQ(calls.back(), "after2");
  EXPECT_EQ(calls.size(), 10u);
  GameObject::DestroyImmediate(after);
  EXPECT_TRUE(event.empty());
}
