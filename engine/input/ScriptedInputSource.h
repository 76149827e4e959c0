#pragma once
// ScriptedInputSource: plays an input script. Each poll hands out the events
// whose time has been reached (time <= game time, with a microsecond of
// slack for the rounding of summed frame steps), so an event lands in the
// first frame whose game time reaches it. Under the fixed-step clock a run
// repeats exactly.
#include <memory>
#include <string>

#include "engine/input/InputScript.h"
#include "engine/input/InputSource.h"

namespace engine {

class ScriptedInputSource final : public InputSource {
 public:
  explicit ScriptedInputSource(InputScript script) : script_(std::move(script)) {}
  static std::shared_ptr<ScriptedInputSource> FromFile(const std::string& path) {
    return std::make_shared<ScriptedInputSource>(InputScript::Load(path));
  }

  void Poll(double gameTime, std::vector<InputEvent>& out) override;

  const InputScript& script() const { return script_; }
  // Every event handed out.
  bool finished() const { return next_ >= script_.events().size(); }
  double endTime() const { return script_.endTime(); }
  // Starts over from the first event.
  void Rewind() { next_ = 0; }

 private:
  InputScript script_;
  size_t next_ = 0;
};

}  // namespace engine
