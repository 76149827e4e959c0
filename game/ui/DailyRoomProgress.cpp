/*
 * Covers the screen with a line of text while a job makes a daily room, then loads the outcome.
 * Begin builds the canvas in code, takes ownership of the job and stops the back button from
 * quitting. Update polls the job every frame: cancelling, failing or missing files lead to the
 * menu, a made room to its scene. Each ending goes through Finish, which drops the job and
 * restores the back button.
 */
#include "game/ui/DailyRoomProgress.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/level/DailyRooms.h"
#include "game/level/GameController.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(DailyRoomProgress)

DailyRoomProgress* DailyRoomProgress::Begin(const DailyDate& day, std::unique_ptr<DailyRoomJob> job) {
  GameObject* root = GameObject::Create("DailyRoomProgress");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 100;  // over the menu's own canvases
  root->AddComponent<RectTransform>();
  // The faded screen's colour as a picture of this canvas, under the line:
  // the fade itself covers every canvas, so it steps aside while the line shows.
  Color cover(0.96f, 0.95f, 0.9f, 1);
  if (auto* fade = Runtime::Current()->scenes().FindObjectOfType<ScreenColorTransition>()) {
    cover = fade->color;
    // The fade's colour may carry a lower alpha; the cover has to be opaque to hide the menu.
    cover.a = 1;
    fade->alpha = 0;
    fade->delta = 0;
    fade->set_enabled(false);
  }
  GameObject* backdrop = GameObject::Create("Cover");
  backdrop->transform()->SetParent(root->transform(), false);
  backdrop->AddComponent<RectTransform>()->Stretch();
  backdrop->AddComponent<Image>()->SetColor(cover);
  GameObject* line = GameObject::Create("Line");
  line->transform()->SetParent(root->transform(), false);
  line->AddComponent<RectTransform>()->Place(Vector2(0.5f, 0.5f), Vector2(960, 300));
  auto* text = line->AddComponent<Text>();
  text->font = AssetDatabase::Current().Load<Font>("builtin:QuicksandBold");
  text->fontSize = 46;
  text->alignment = TextAnchor::MiddleCenter;
  text->SetColor(Color(0.32f, 0.33f, 0.38f, 1));  // dark on the light fade

  auto* progress = root->AddComponent<DailyRoomProgress>();
  progress->_day = day;
  progress->_job = std::move(job);
  progress->_text = text;
  // Back leaves the making, not the game.
  if (Application* app = Application::Current()) {
    // The earlier setting is kept so that Finish can put back whatever was in force.
    progress->_backQuits = app->GetBackButtonQuits();
    app->SetBackButtonQuits(false);
  }
  // Fills the text now, so that it is not blank until the first Update.
  progress->ShowLine();
  return progress;
}

std::string DailyRoomProgress::Line() const {
  static const char* kDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  static const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
  // Another day is named in full, as in "the room of Tuesday 5 May", where month 5 picks index 4
  // of the table.
  const std::string what = _day == DailyDate::Today()
                               ? "today's room"
                               : "the room of " + std::string(kDays[_day.Weekday()]) + " " + std::to_string(_day.day) +
                                     " " + kMonths[(_day.month - 1) % 12];
  const int tried = _job ? _job->candidatesTried() : 0;
  // Dots that move while the room is made, whether or not a candidate ends.
  const int dots = static_cast<int>(_seconds * 2.5f) % 4;
  std::string count = tried == 1 ? "1 room tried" : std::to_string(tried) + " rooms tried";
  if (tried == 0) count = "Looking for a room";
  // Dots and spaces add up to 3, so the centred line keeps its number of characters as the dots
  // move: after 1 s, 1 * 2.5 is cut to 2 dots and 1 space follows.
  return "Making " + what + "\u2026\n" + count + std::string(static_cast<size_t>(dots), '.') +
         std::string(static_cast<size_t>(3 - dots), ' ');
}

void DailyRoomProgress::ShowLine() {
  if (_text) _text->text = Line();
}

void DailyRoomProgress::Update() {
  // Once Finish has dropped the job, a frame that still runs before the next scene takes over does
  // nothing.
  if (!_job) return;
  _seconds += Time::unscaledDeltaTime();
  SceneManager& scenes = Runtime::Current()->scenes();
  // Checked before the poll, so a cancel wins over a result that arrives in the same frame.
  if (Input::GetKeyDown(KeyCode::Escape)) {
    Log::Info("Daily room: making the room of " + _day.Text() + " cancelled");
    Finish();
    scenes.LoadScene(GameController::kMenuScene);
    return;
  }
  switch (_job->Poll()) {
    case DailyRoomJob::Status::Running: ShowLine(); return;
    case DailyRoomJob::Status::Made:
      Log::Info("Daily room: made the room of " + _day.Text() + " (" + std::to_string(_job->candidatesTried()) +
                (_job->candidatesTried() == 1 ? " candidate, " : " candidates, ") +
                std::to_string(std::lround(_seconds)) + " s)");
      // Comes after the log line, which still reads the candidate count from the job.
      Finish();
      // The scene is loaded from disk, so the job's word alone is not enough; the files are looked
      // for first.
      if (!DailyRooms::Exists(_day)) {
        Log::Error("Daily room " + _day.Text() + ": the room was made but its files are not in " +
                   DailyRooms::Folder());
        scenes.LoadScene(GameController::kMenuScene);
        return;
      }
      scenes.LoadSceneFromFile(DailyRooms::ScenePath(_day));
      return;
    case DailyRoomJob::Status::Failed: {
      // Copied out of the job, because Finish destroys it before the message is logged.
      const std::string why = _job->error();
      Finish();
      Log::Error("Daily room " + _day.Text() + ": " + why);
      scenes.LoadScene(GameController::kMenuScene);
      return;
    }
  }
}

// Covers the object going away while the job still runs; without it the back button would keep the
// changed setting.
void DailyRoomProgress::OnDestroy() { Finish(); }

void DailyRoomProgress::Finish() {
  // A null job means the clean-up is done. Without this check the second call, from OnDestroy,
  // could overwrite a back button setting made in the meantime.
  if (!_job) return;
  _job.reset();
  if (Application* app = Application::Current()) app->SetBackButtonQuits(_backQuits);
}
