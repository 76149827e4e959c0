#pragma once
// DailyRoomProgress: the line on the faded screen while a day's room is made
// ("Making today's room…", then how many rooms were tried, with dots that
// keep moving), and the hand-over when it is done: the room opens when the
// job says it is made, the menu when it fails or the player goes back
// (Escape, a phone's back button), which cancels the making.
//
// Begin() puts it into the active scene (the menu, faded out by
// DailyRooms::Open); it polls its job once a frame, so the game keeps
// drawing frames and reading input while the room is made elsewhere.
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "game/level/DailyDate.h"
#include "game/level/DailyRoomJob.h"

namespace engine {
class Text;
}

class DailyRoomProgress : public engine::Component {
  QUINDLE_COMPONENT(DailyRoomProgress)
 public:
  // A canvas with the progress line over the screen, in the active scene,
  // making `day`'s room with `job`. Main thread.
  static DailyRoomProgress* Begin(const DailyDate& day, std::unique_ptr<DailyRoomJob> job);

  // The line as it reads now (two lines: what is made, how far it got).
  std::string Line() const;
  // Whether the job is still being polled.
  bool making() const { return _job != nullptr; }

  void Update() override;
  void OnDestroy() override;

 private:
  void Finish();  // drops the job (cancelling it when it runs) and gives the back button back
  void ShowLine();

  DailyDate _day;
  std::unique_ptr<DailyRoomJob> _job;
  engine::Text* _text = nullptr;
  float _seconds = 0;
  bool _backQuits = true;  // what the back button did before
};
