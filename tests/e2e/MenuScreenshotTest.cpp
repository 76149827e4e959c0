// The boot scene, the level select (focused, locked, the swipe instruction),
// the settings and the credits as the player sees them, at a phone's portrait
// size and in a landscape window. Each picture is rendered by the game from
// an input script and compared with the one kept in docs/images (looked at
// when it was made). QUINDLE_UPDATE_SCREENSHOTS=1 writes them there instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "engine/core/Color.h"
#include "game/quote/Quote.h"
#include "game/ui/QuotePrompt.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/gl/Png.h"

namespace fs = std::filesystem;
using namespace engine;
using nlohmann::json;

namespace {

struct Screen {
  const char* suffix;
  int w, h;
  float scale;  // the canvas scale: min(w / 1080, h / 1920)
};
const Screen kScreens[] = {{"", 540, 960, 0.5f}, {"-landscape", 1280, 720, 0.375f}};

// A screen point from canvas units measured from an anchor of the screen.
json At(const Screen& s, float ax, float ay, float x, float y) {
  return {{"x", ax * s.w + x * s.scale}, {"y", ay * s.h + y * s.scale}};
}
json Click(float t, const json& at) { return {{"t", t}, {"mouse", "click"}, {"x", at["x"]}, {"y", at["y"]}}; }

struct Shot {
  const char* name;
  const char* scene;
  float at;
  json prefs;
  std::function<json(const Screen&)> events;
};

class MenuScreenshots : public testgl::GlTest {
 protected:
  void SetUp() override {
    testgl::GlTest::SetUp();
    if (IsSkipped()) return;
    std::string pattern = (fs::temp_directory_path() / "quindle-menushot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

const json kDone = {{"Quindle::1::TutorialCompleted::Tutorial1", 1}};

// Every level of the game flow's list completed, the last one started last.
json EveryLevelDone() {
  std::ifstream in(SourcePath("assets/resources/GameFlow.json"));
  const json flow = json::parse(in, nullptr, false);
  int levels = 0;
  if (!flow.is_discarded())
    for (const json& c : flow.value("components", json::array()))
      if (c.value("type", "") == "GameController") levels = static_cast<int>(c["fields"]["levels"].size());
  json prefs = {{"Quindle::1::TutorialCompleted::Tutorial1", 1}, {"Quindle::1::LastLevelStarted", levels - 1}};
  for (int i = 1; i <= levels; ++i) prefs["Quindle::1::LevelCompleted::Level" + std::to_string(i)] = 1;
  return prefs;
}

TEST_F(MenuScreenshots, MatchTheKeptPictures) {
  const Shot shots[] = {
      {"boot", "Boot", 2.5f, json::object(), [](const Screen&) { return json::array(); }},
      {"menu", "Menu", 3, kDone, [](const Screen&) { return json::array(); }},
      {"menu-locked", "Menu", 4.5f, kDone,
       [](const Screen&) {
         return json::array({{{"t", 1.5}, {"key", "press"}, {"code", "Right"}}});
       }},
      {"menu-swipe",
       "Menu",
       4.8f,
       {{"Quindle::1::LevelCompletedMaxIndex", 0}},
       [](const Screen&) { return json::array(); }},
      {"settings", "Menu", 2.6f, kDone,
       [](const Screen& s) { return json::array({Click(1.5f, At(s, 0, 1, 110, -110))}); }},
      {"credits", "Menu", 3.6f, kDone,
       [](const Screen& s) {
         return json::array({Click(1.5f, At(s, 0, 1, 110, -110)), Click(2.4f, At(s, 0.5f, 0.5f, 0, -220))});
       }},
  };
  const bool update = std::getenv("QUINDLE_UPDATE_SCREENSHOTS") != nullptr;
  for (const Screen& screen : kScreens)
    for (const Shot& shot : shots) {
      const std::string name = std::string(shot.name) + screen.suffix;
      SCOPED_TRACE(name);
      const fs::path script = dir_ / (name + ".json"), prefs = dir_ / (name + ".prefs.json"),
                     png = dir_ / (name + ".png");
      std::ofstream(script) << json{{"events", shot.events(screen)}}.dump();
      std::ofstream(prefs) << shot.prefs.dump();
      ProcessResult r = RunProcess(
          QuindleExe(), {"--headless", "--scene", shot.scene, "--window",
                         std::to_string(screen.w) + "x" + std::to_string(screen.h), "--input", script.string(),
                         "--prefs", prefs.string(), "--screenshot", png.string(), "--at", std::to_string(shot.at)});
      ASSERT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output.find("[E]"), std::string::npos) << r.output;
      const std::string kept = SourcePath("docs/images/" + name + ".png");
      if (update) {
        fs::copy_file(png, kept, fs::copy_options::overwrite_existing);
        continue;
      }
      int w = 0, h = 0, kw = 0, kh = 0;
      std::vector<uint8_t> now, before;
      std::string error;
      ASSERT_TRUE(gl::ReadPng(png.string(), w, h, now, &error)) << error;
      ASSERT_TRUE(gl::ReadPng(kept, kw, kh, before, &error)) << error << " (QUINDLE_UPDATE_SCREENSHOTS=1 makes it)";
      ASSERT_EQ(w, kw);
      ASSERT_EQ(h, kh);
      // Rasterisers differ in the last bit of an edge: count the pixels that
      // really moved.
      size_t moved = 0;
      for (size_t i = 0; i + 3 < now.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(now[i + c]) - int(before[i + c])));
        if (d > 48) ++moved;
      }
      EXPECT_LT(static_cast<double>(moved) / (w * h), 0.01) << moved << " pixels differ from " << kept;
    }
}

}  // namespace

// Each scene opens under its own sky, however the player reached it: the
// level select and the quote tint the one sky material all scenes share, and
// nothing of that may show in the next scene. The sky of a scene reached from
// the menu is compared with the same scene started on its own, at the same
// time after its load.
TEST_F(MenuScreenshots, AsceneReachedFromTheMenuHasItsOwnSky) {
  struct Route {
    const char* name;
    const char* scene;
    json events;
    float at;         // the shot, in the run from the menu
    float afterLoad;  // the same moment counted from the scene's own start
  };
  const Route routes[] = {
      // The last level is focused; one step left to the one before it (its
      // room sky is not the menu's), then Play.
      {"level29", "Level29", json::array({{{"t", 1.5}, {"key", "press"}, {"code", "Left"}}, ClickAt(4, 270, 835)}), 9,
       9 - 5.55f},
      // Settings, then "Replay tutorials": the first tutorial opens at once.
      {"tutorial1", "Tutorial1", json::array({ClickAt(1.5f, 55, 55), ClickAt(2.6f, 270, 510)}), 7, 7 - 2.65f},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    ShotRequest viaMenu;
    viaMenu.scene = "Menu";
    viaMenu.events = route.events;
    viaMenu.prefs = EveryLevelDone();
    viaMenu.at = route.at;
    viaMenu.extraArgs = {"--trace-events"};
    const GameShot reached = TakeShot(dir_, std::string(route.name) + "-menu", viaMenu);
    ASSERT_TRUE(reached.ok()) << reached.output;
    ASSERT_NE(reached.output.find(std::string("scene ") + route.scene + " loaded at"), std::string::npos)
        << reached.output;

    ShotRequest own;
    own.scene = route.scene;
    own.at = route.afterLoad;
    const GameShot direct = TakeShot(dir_, std::string(route.name) + "-own", own);
    ASSERT_TRUE(direct.ok()) << direct.output;

    // Two patches of open sky: under the HUD's top row and at the bottom left.
    for (const auto& [x0, y0, x1, y1] : {std::array{110, 100, 200, 140}, std::array{0, 930, 60, 955}}) {
      const Rgb got = reached.Mean(x0, y0, x1, y1), want = direct.Mean(x0, y0, x1, y1);
      EXPECT_LT(got.DistanceTo(want), 6) << "sky at (" << x0 << ", " << y0 << "): " << got.r << " " << got.g << " "
                                         << got.b << " against its own " << want.r << " " << want.g << " " << want.b;
    }
  }
}

// At the end of the row the arrow that leads nowhere fades out whole: where
// it stood, only the sky is left (no chevron without its circle).
TEST_F(MenuScreenshots, TheArrowAtTheEndOfTheRowLeavesNothingBehind) {
  ShotRequest last;
  last.scene = "Menu";
  last.prefs = EveryLevelDone();  // the last level has the focus
  // One step right: the daily room's item ends the row.
  last.events = json::array({{{"t", 1.5}, {"key", "press"}, {"code", "Right"}}});
  last.at = 4.5f;
  last.keepAs = "menu-last";
  const GameShot shot = TakeShot(dir_, "menu-last", last);
  ASSERT_TRUE(shot.ok()) << shot.output;
  // The right arrow's circle spans (456..524, 446..514), its chevron the
  // middle. The sky just above has the same colour, give or take the
  // gradient.
  const Rgb sky = shot.Mean(492, 400, 524, 430);
  EXPECT_LT(shot.Spread(492, 446, 524, 514, sky), 16) << "something is drawn where the right arrow was";
  EXPECT_GT(shot.Spread(16, 446, 84, 514, sky), 100) << "the left arrow, which leads on, is there";
  // The calendar's seven days stand in a row under the item.
  for (int day = 0; day < 7; ++day) {
    const int x = 78 + 64 * day;
    EXPECT_GT(shot.Spread(x - 18, 650, x + 18, 684, sky), 40) << "day button " << day << " of the calendar";
  }
}

// The credits stand on their own: their card covers the settings card whole
// (no second title or close button peeking out above it), and no link to a
// made-up address is left in the game's files.
TEST_F(MenuScreenshots, TheCreditsAreAPanelOfTheirOwnWithNoMadeUpLink) {
  ShotRequest credits;
  credits.scene = "Menu";
  credits.prefs = kDone;
  credits.events = json::array({ClickAt(1.5f, 55, 55), ClickAt(2.4f, 270, 590)});
  credits.at = 3.6f;
  const GameShot shot = TakeShot(dir_, "credits-own", credits);
  ASSERT_TRUE(shot.ok()) << shot.output;
  // A strip along the card's top, left of its title, against its plain
  // middle below the text.
  const Rgb card = shot.Mean(60, 700, 200, 780);
  EXPECT_LT(shot.Spread(60, 156, 200, 196, card), 12) << "something shows through at the top of the credits";
  EXPECT_GT(card.r, 200) << "the credits card is up";

  for (const auto& entry : fs::recursive_directory_iterator(SourcePath("assets"))) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("example."), std::string::npos) << entry.path();
  }
}

// R restarts the level behind a fade to the level's colour; the fade covers
// the whole frame, the HUD's buttons and title included.
TEST_F(MenuScreenshots, TheRestartFadeCoversTheHud) {
  ShotRequest restart;
  restart.scene = "Level1";
  restart.events = json::array({{{"t", 4}, {"key", "press"}, {"code", "R"}}});
  for (const float at : {4.9f, 5.45f}) {
    restart.at = at;
    const GameShot shot = TakeShot(dir_, "restart", restart);
    ASSERT_TRUE(shot.ok()) << shot.output;
    const float cover = (at - 4) / 1.5f;  // the fade's coverage at this moment
    // Level 1 fades to an ivory; the HUD's pause button (dark glyph on a light
    // circle) sits at the top left.
    const Rgb ivory{0.96 * 255, 0.95 * 255, 0.9 * 255};
    const int allowed = static_cast<int>(std::lround((1 - cover) * 255)) + 6;
    EXPECT_LE(shot.Spread(21, 21, 89, 89, ivory), allowed) << "at " << at << " s the pause button shows through";
    EXPECT_LE(shot.Spread(0, 0, shot.width, shot.height, ivory), allowed) << "at " << at << " s";
  }
}

// "Reset everything" wipes the store, and the level select shows it at once:
// the focus goes back to Level 1 and the rooms after it are locked, as in a
// menu opened on a fresh store.
TEST_F(MenuScreenshots, AfterAResetTheRowIsThatOfANewPlayer) {
  ShotRequest reset;
  reset.scene = "Menu";
  reset.prefs = EveryLevelDone();  // Level 24 has the focus
  // Settings, "Reset everything", then the confirmation.
  reset.events = json::array({ClickAt(1.5f, 55, 55), ClickAt(2.5f, 270, 670), ClickAt(3.5f, 270, 530)});
  reset.at = 7.5f;
  const GameShot after = TakeShot(dir_, "reset", reset);
  ASSERT_TRUE(after.ok()) << after.output;
  ASSERT_NE(after.output.find("Progress reset"), std::string::npos) << after.output;
  std::ifstream stored(dir_ / "reset.prefs.json");
  EXPECT_EQ(json::parse(stored), json::object()) << "the store is empty";

  ShotRequest fresh;
  fresh.scene = "Menu";
  fresh.at = 3;
  const GameShot newPlayer = TakeShot(dir_, "fresh", fresh);
  ASSERT_TRUE(newPlayer.ok()) << newPlayer.output;
  // The focused room, its right neighbour (a lock) at the edge, and the
  // label under them.
  for (const auto& [x0, y0, x1, y1] :
       {std::array{110, 340, 460, 640}, std::array{500, 330, 540, 480}, std::array{200, 740, 340, 780}}) {
    const Rgb got = after.Mean(x0, y0, x1, y1), want = newPlayer.Mean(x0, y0, x1, y1);
    EXPECT_LT(got.DistanceTo(want), 8) << "region (" << x0 << ", " << y0 << ")";
  }
}

// The outro plays by itself: no pause button at the top left, nothing that
// Escape or R could open.
TEST_F(MenuScreenshots, TheOutroHasNoPauseButton) {
  ShotRequest outro;
  outro.scene = "Outro";
  outro.events = json::array({{{"t", 3}, {"key", "press"}, {"code", "Escape"}}});
  outro.at = 4;
  outro.keepAs = "outro";
  const GameShot shot = TakeShot(dir_, "outro", outro);
  ASSERT_TRUE(shot.ok()) << shot.output;
  const Rgb page = shot.Mean(120, 150, 420, 250);
  EXPECT_LT(shot.Spread(0, 0, 200, 140, page), 10) << "something stands at the top left of the outro";
}

// Level 3's moon reads as a made thing: soft points in the warm colour of
// the level's palette over the cool wall behind it, and it turns.
TEST_F(MenuScreenshots, TheMoonIsWarmSoftPointsThatTurn) {
  ShotRequest moon;
  moon.scene = "Level3";
  moon.at = 4;
  moon.keepAs = "level3-moon";
  const GameShot first = TakeShot(dir_, "moon", moon);
  ASSERT_TRUE(first.ok()) << first.output;
  moon.at = 8;
  moon.keepAs.clear();
  const GameShot later = TakeShot(dir_, "moon-later", moon);
  ASSERT_TRUE(later.ok()) << later.output;
  // The moon's middle, over the dark wall of the room's far corner.
  const Rgb middle = first.Mean(240, 300, 300, 360);
  EXPECT_GT(middle.r, middle.b + 20) << "warm points cover the cool wall: " << middle.r << " " << middle.g << " "
                                     << middle.b;
  int changed = 0;
  for (int y = 220; y < 300; ++y)
    for (int x = 230; x < 310; ++x) {
      const size_t i = (static_cast<size_t>(y) * first.width + x) * 4;
      if (std::abs(first.rgba[i] - later.rgba[i]) + std::abs(first.rgba[i + 2] - later.rgba[i + 2]) > 30) ++changed;
    }
  EXPECT_GT(changed, 200) << "the points moved between 4 s and 8 s";
}

// Under the level's name a quiet count of the blocks left; nothing there
// while a quote shows (Level 4 opens with one).
TEST_F(MenuScreenshots, TheHudCountsTheBlocksLeftButNotDuringAQuote) {
  for (const auto& [scene, counted] : {std::pair{"Level1", true}, std::pair{"Level4", false}}) {
    SCOPED_TRACE(scene);
    ShotRequest level;
    level.scene = scene;
    level.at = 4;
    if (counted) level.keepAs = "hud";
    const GameShot shot = TakeShot(dir_, std::string("count-") + scene, level);
    ASSERT_TRUE(shot.ok()) << shot.output;
    // The count's line, between the name (y 35..75) and the room.
    const Rgb beside = shot.Mean(150, 70, 170, 100);
    const int spread = shot.Spread(180, 74, 360, 100, beside);
    if (counted) EXPECT_GT(spread, 40) << "no count under the name";
    else EXPECT_LT(spread, 16) << "a count shows during the quote";
  }
}

// The level's number and title stand in a card for a moment as it opens;
// the level select names the focused level with its title too.
TEST_F(MenuScreenshots, EachLevelShowsItsTitleWithItsNumber) {
  ShotRequest opening;
  opening.scene = "Level3";
  opening.at = 1.6f;
  opening.keepAs = "level-title";
  const GameShot card = TakeShot(dir_, "title-card", opening);
  ASSERT_TRUE(card.ok()) << card.output;
  opening.at = 4.6f;
  opening.keepAs.clear();
  const GameShot later = TakeShot(dir_, "title-gone", opening);
  ASSERT_TRUE(later.ok()) << later.output;
  ShotRequest tutorial;
  tutorial.scene = "Tutorial1";  // not in the level list: no card
  tutorial.at = 1.6f;
  const GameShot untitled = TakeShot(dir_, "title-none", tutorial);
  ASSERT_TRUE(untitled.ok()) << untitled.output;
  tutorial.scene = "Level4";  // a quote first: the card waits for the room
  const GameShot quoted = TakeShot(dir_, "title-quote", tutorial);
  ASSERT_TRUE(quoted.ok()) << quoted.output;
  // The card's words, across its middle (y 190..245 at this size).
  const Rgb cardColour = card.Mean(30, 160, 60, 180);
  EXPECT_GT(card.Spread(60, 190, 480, 245, cardColour), 120) << "no title on the card";
  EXPECT_LT(cardColour.r + cardColour.g + cardColour.b, 3 * 110) << "the card is dark under light words";
  // Where the card's words stood, the frame later (and in a tutorial, and
  // under a quote) differs from the card in many pixels: no words there. (A
  // mean over the card's place would not do: a room framed small under dark
  // sky is about as dark as the card.)
  for (const GameShot* without : {&later, &untitled, &quoted}) {
    int differ = 0;
    for (int y = 190; y < 245; ++y)
      for (int x = 60; x < 480; ++x) {
        const size_t i = (static_cast<size_t>(y) * card.width + x) * 4;
        int d = 0;
        for (int k = 0; k < 3; ++k) d += std::abs(card.rgba[i + k] - without->rgba[i + k]);
        differ += d > 90;
      }
    EXPECT_GT(differ, 800) << "a card still stands there";
  }

  ShotRequest select;
  select.scene = "Menu";
  select.prefs = EveryLevelDone();
  select.prefs["Quindle::1::LastLevelStarted"] = 10;  // Level 11, the longest title
  select.at = 3;
  select.keepAs = "menu-title";
  const GameShot menu = TakeShot(dir_, "menu-title", select);
  ASSERT_TRUE(menu.ok()) << menu.output;
  // One line, wider than a bare "Level 11" (x 215..325) would be.
  const Rgb sky = menu.Mean(10, 740, 40, 780);
  EXPECT_GT(menu.Spread(60, 745, 180, 775, sky), 100) << "the title is missing beside the number";
  EXPECT_LT(menu.Spread(60, 782, 480, 795, sky), 40) << "the label wrapped onto a second line";
}

// The solved quote reads by value: its letters stand at least 4.5 : 1 from the
// sky (seeds 1 and 2 of Level 4 gave 1.4 to 1.9 before). A player who has
// not read a quote yet gets one line telling them what to do; it goes at the
// solve, for good.
TEST_F(MenuScreenshots, TheFirstQuoteSaysWhatToDoAndReadsOnceSolved) {
  const json hint = json::array({ClickAt(3, 485, 55)});  // the bulb turns the camera to the quote
  for (const int seed : {1, 2}) {
    SCOPED_TRACE(seed);
    ShotRequest solved;
    solved.scene = "Level4";
    solved.events = hint;
    solved.at = 6.5f;
    solved.extraArgs = {"--seed", std::to_string(seed)};
    if (seed == 1) solved.keepAs = "quote-solved";
    const GameShot shot = TakeShot(dir_, "quote-" + std::to_string(seed), solved);
    ASSERT_TRUE(shot.ok()) << shot.output;
    // The brightest and darkest tenth of the text block: letters and sky.
    std::vector<float> lum;
    for (int y = 410; y < 510; ++y)
      for (int x = 70; x < 480; ++x) {
        const uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
        lum.push_back(Quote::RelativeLuminance(engine::Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1)));
      }
    std::sort(lum.begin(), lum.end());
    const float sky = lum[lum.size() / 10], letters = lum[lum.size() - 1 - lum.size() / 50];
    EXPECT_GE((letters + 0.05f) / (sky + 0.05f), 4.5f) << letters << " on " << sky;
    std::ifstream stored(dir_ / ("quote-" + std::to_string(seed) + ".prefs.json"));
    EXPECT_EQ(json::parse(stored).value(QuotePrompt::kSeenKey, 0), 1) << "the solve is remembered";
  }

  struct Case {
    const char* scene;
    json prefs;
    bool prompt;
  } cases[] = {{"Level4", json::object(), true},
               {"Level4", {{QuotePrompt::kSeenKey, 1}}, false},
               {"Level1", json::object(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.prompt ? " prompt" : " none"));
    ShotRequest opening;
    opening.scene = c.scene;
    opening.prefs = c.prefs;
    opening.at = 3;
    if (c.prompt) opening.keepAs = "quote-prompt";
    const GameShot shot = TakeShot(dir_, std::string("prompt-") + c.scene + (c.prompt ? "" : "-no"), opening);
    ASSERT_TRUE(shot.ok()) << shot.output;
    const Rgb beside = shot.Mean(10, 790, 40, 830);
    const int spread = shot.Spread(80, 795, 460, 825, beside);
    if (c.prompt) EXPECT_GT(spread, 100) << "no prompt under the quote";
    else EXPECT_LT(spread, 60) << "a prompt where none belongs";
  }
}

// The settings panel of the main menu holds the colour assist's switch, the
// same preference as the pause menu's: the room in front takes its level's
// patterns at once, and a second press takes them away and stores it off.
TEST_F(MenuScreenshots, TheMainMenuSwitchesColourAssistForItsRoom) {
  struct Case {
    int presses;
    int stored;
    bool patterned;
  };
  const Case cases[] = {{0, -1, false}, {1, 1, true}, {2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    ShotRequest menu;
    menu.scene = "Menu";
    menu.prefs = kDone;
    menu.events = json::array({ClickAt(1.5f, 55, 55)});  // the settings button
    for (int i = 0; i < c.presses; ++i) menu.events.push_back(ClickAt(2.5f + 0.5f * i, 410, 315));
    menu.events.push_back(ClickAt(3.6f, 454, 195));  // closed again
    menu.at = 5;
    if (c.presses == 1) menu.keepAs = "colour-assist-menu";
    const std::string name = "assist" + std::to_string(c.presses);
    const GameShot shot = TakeShot(dir_, name, menu);
    ASSERT_TRUE(shot.ok()) << shot.output;
    std::ifstream in(dir_ / (name + ".prefs.json"));
    const json stored = json::parse(in, nullptr, false);
    EXPECT_EQ(stored.value("Quindle::1::ColourAssist", -1), c.stored);
    // Level 1's coral back wall, in the middle of the room in front: plain,
    // or inked with the stripes of its colour.
    const Rgb wall = shot.Mean(240, 355, 370, 440);
    const int spread = shot.Spread(240, 355, 370, 440, wall);
    if (c.patterned) EXPECT_GT(spread, 35) << "the wall shows its pattern";
    else EXPECT_LT(spread, 12) << "the wall is plain";
  }
}

// Level 5's sun flickers: its lit faces (the floor, in front) brighten and
// dim a little from frame to frame, while the faces turned from the sun and
// the sky hold still; a level without a flicker holds still everywhere.
TEST_F(MenuScreenshots, AFlickeringSunMovesTheLitFacesOnly) {
  struct Region {
    int x0, y0, x1, y1;
  };
  const Region lit{300, 500, 400, 600}, shade{60, 420, 110, 480}, sky{200, 800, 300, 900};
  // How far the region's summed mean colour moves over three moments.
  auto spreads = [&](const std::string& scene, const std::vector<Region>& regions) {
    std::vector<double> lo(regions.size(), 1e9), hi(regions.size(), -1e9), out;
    for (const float at : {5.0f, 5.1f, 5.4f}) {
      ShotRequest shot;
      shot.scene = scene;
      shot.at = at;
      if (scene == "Level5" && at != 5.4f) shot.keepAs = at == 5.0f ? "level5-flicker-dim" : "level5-flicker-bright";
      const GameShot s = TakeShot(dir_, scene + "-" + std::to_string(at), shot);
      EXPECT_TRUE(s.ok()) << s.output;
      if (!s.ok()) return std::vector<double>(regions.size(), 0.0);
      for (size_t k = 0; k < regions.size(); ++k) {
        const Rgb m = s.Mean(regions[k].x0, regions[k].y0, regions[k].x1, regions[k].y1);
        lo[k] = std::min(lo[k], m.r + m.g + m.b);
        hi[k] = std::max(hi[k], m.r + m.g + m.b);
      }
    }
    for (size_t k = 0; k < regions.size(); ++k) out.push_back(hi[k] - lo[k]);
    return out;
  };
  const std::vector<double> flickering = spreads("Level5", {lit, shade, sky});
  EXPECT_GT(flickering[0], 6) << "the lit floor";
  EXPECT_LT(flickering[1], 1.5) << "the shaded wall";
  EXPECT_LT(flickering[2], 1.5) << "the sky";
  EXPECT_LT(spreads("Level6", {lit})[0], 1.5) << "Level 6 has no flicker";
}
