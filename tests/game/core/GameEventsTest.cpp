/*
 * Checks the game's event bus by subscribing listeners that write tags into a shared log, raising
 * events and comparing the log with the expected calls. Member handlers reach the log through
 * their own pointer, the free function through a global that the fixture's SetUp sets. Events
 * outlive a test, so the bodies unsubscribe what they added, and two of them end by checking that
 * the event is empty.
 */
#include <gtest/gtest.h>

#include "game/core/GameEvents.h"
#include "game/solutions/LevelObject.h"

namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string tag;
  void OnNoParams() { log->push_back(tag); }
  void Other() { log->push_back(tag + "-other"); }
  void RemoveSelf() {
    log->push_back(tag + "-self");
    // Unsubscribes from inside the handler, while the raise that called it is still under way.
    GameEvents::OnLevelRestartTriggered.Unsubscribe(this, &Listener::RemoveSelf);
  }
  void Hint(const LevelObject* o) { log->push_back(o ? o->nameText() : "null"); }
};

std::vector<std::string>* g_log = nullptr;
void StaticHandler() { g_log->push_back("static"); }

// The bus is static and lives for the whole run; each test cleans up what it
// subscribed, as every listener in the game does.
class GameEventsTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  void SetUp() override { g_log = &log; }
};

}  // namespace

TEST_F(GameEventsTest, RaisingWithoutHandlersDoesNothing) {
  GameEvents::Invoke(GameEvents::OnTutorialInstructionsDismissed);
  GameEvents::Invoke(GameEvents::OnTutorialStageSolved, 3);
  EXPECT_TRUE(log.empty());
}

TEST_F(GameEventsTest, OrderDuplicatesAndUnsubscribe) {
  auto& e = GameEvents::OnLevelOpenTriggered;
  engine::Subscription s1 = e.Listen(&a, &Listener::OnNoParams);
  engine::Subscription s2 = e.Listen(&b, &Listener::OnNoParams);
  engine::Subscription s3 = e.Listen(&a, &Listener::OnNoParams);
  e.Subscribe(&StaticHandler);
  GameEvents::Invoke(e);
  // Listener a is subscribed twice and so is called twice; calls follow the order of subscription,
  // with the free function in the same sequence.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "static"}));
  log.clear();
  e.Unsubscribe(&a, &Listener::OnNoParams);  // the later of the two goes
  e.Unsubscribe(&a, &Listener::Other);       // never subscribed: nothing changes
  // Here b is subscribed, but with another method: object and method must both match, so this
  // removes nothing.
  e.Unsubscribe(&b, &Listener::Other);
  GameEvents::Invoke(e);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "static"}));
  e.Unsubscribe(&a, &Listener::OnNoParams);
  e.Unsubscribe(&b, &Listener::OnNoParams);
  e.Unsubscribe(&StaticHandler);
  EXPECT_TRUE(e.empty());
}

TEST_F(GameEventsTest, ChangesDuringARaiseApplyToLaterRaises) {
  auto& e = GameEvents::OnLevelRestartTriggered;
  engine::Subscription s1 = e.Listen(&a, &Listener::RemoveSelf);
  engine::Subscription s2 = e.Listen(&b, &Listener::OnNoParams);
  GameEvents::Invoke(e);
  GameEvents::Invoke(e);
  // The first raise calls a, which removes itself, and still reaches b; the second finds b alone.
  EXPECT_EQ(log, (std::vector<std::string>{"a-self", "b", "b"}));
  e.Unsubscribe(&b, &Listener::OnNoParams);
  EXPECT_TRUE(e.empty());
}

TEST_F(GameEventsTest, HintMayCarryNoObjectAndTraceSeesEveryRaise) {
  std::vector<std::string> trace;
  GameEvents::SetTrace([&](std::string_view name, const std::string& payload) {
    trace.push_back(std::string(name) + "(" + payload + ")");
  });
  engine::Subscription hint = GameEvents::OnHintProvided.Listen(&a, &Listener::Hint);
  LevelObject cube("Cube", "CubeQuindle/Flat");
  GameEvents::Invoke(GameEvents::OnHintProvided, &cube);
  GameEvents::Invoke(GameEvents::OnHintProvided, nullptr);
  GameEvents::Invoke(GameEvents::OnQuoteTweenOutFinished());
  // The trace lambda refers to the local vector, so it has to be taken off before the test
  // returns.
  GameEvents::SetTrace(nullptr);
  GameEvents::OnHintProvided.Unsubscribe(&a, &Listener::Hint);
  EXPECT_EQ(log, (std::vector<std::string>{"Cube", "null"}));
  EXPECT_EQ(trace,
            (std::vector<std::string>{"OnHintProvided(Cube)", "OnHintProvided(null)", "OnQuoteTweenOutFinished()"}));
}
