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
  // The colour assist's patterns (0 off, the default; 1 on), and whether the
  // player has been asked about it (1 once asked).
  static inline const std::string COLOUR_ASSIST_KEY = "Quindle::1::ColourAssist";
  static inline const std::string COLOUR_ASSIST_OFFERED_KEY = "Quindle::1::ColourAssistOffered";

  // The level-completed prefix followed directly by the scene name.
  static std::string GetLevelCompletedKey(const std::string& sceneName) { return LEVEL_COMPLETED_PREFIX_KEY + sceneName; }
};
