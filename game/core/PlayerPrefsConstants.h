#pragma once
// PlayerPrefsConstants: every key the game stores in the preferences store.
// All values are 32-bit integers; keys are case-sensitive.
#include <string>

class PlayerPrefsConstants {
 public:
  PlayerPrefsConstants() = delete;

  static inline const std::string TUTORIAL_COMPLETED_PREFIX_KEY = "Quindle::1::TutorialCompleted::";
  static inline const std::string LEVEL_COMPLETED_PREFIX_KEY = "Quindle::1::LevelCompleted::";
  static inline const std::string LAST_LEVEL_STARTED_KEY = "Quindle::1::LastLevelStarted";
  static inline const std::string LAST_LEVEL_COMPLETED_KEY = "Quindle::1::LastLevelCompleted";
  static inline const std::string LEVEL_COMPLETED_MAX_INDEX_KEY = "Quindle::1::LevelCompletedMaxIndex";
  static inline const std::string HAPTIC_ENABLED_KEY = "Quindle::1::HapticEnabled";
  static inline const std::string AUDIO_ENABLED_KEY = "Quindle::1::AudioEnabled";

  // The level-completed prefix followed directly by the scene name.
  static std::string GetLevelCompletedKey(const std::string& sceneName) { return LEVEL_COMPLETED_PREFIX_KEY + sceneName; }
};
