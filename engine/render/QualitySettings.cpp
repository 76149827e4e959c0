/*
 * Holds one quality level per runtime and works out the edge filter, sample count, bloom levels
 * and effect map divisor from it on each call, so a new level shows at the next query. The
 * post-processing switch and the light count are stored beside it and do not move with the level.
 * The static functions reach this state through Current().
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"

namespace engine {

QualitySettings& QualitySettings::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    // What is set here while no runtime exists stays here: a runtime's service starts from the
    // defaults.
    static QualitySettings fallback;
    return fallback;
  }
  if (auto* s = rt->Service<QualitySettings>()) return *s;
  return *rt->SetService(std::make_unique<QualitySettings>());
}

QualityLevel QualitySettings::level() { return Current().level_; }
void QualitySettings::SetLevel(QualityLevel level) {
  // A cast value outside the enum is pulled to the nearest level (7 becomes High, -1 Low), which
  // keeps the step down in DecreaseLevel in range.
  Current().level_ = static_cast<QualityLevel>(std::clamp(static_cast<int>(level), 0, 2));
}

bool QualitySettings::DecreaseLevel() {
  QualitySettings& s = Current();
  if (s.level_ == QualityLevel::Low) return false;
  s.level_ = static_cast<QualityLevel>(static_cast<int>(s.level_) - 1);
  return true;
}

bool QualitySettings::ParseLevel(std::string_view text, QualityLevel& out) {
  std::string lower(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative char values.
  // Without a match `out` keeps its old value.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [value, name] : EnumNames<QualityLevel>::values) {
    std::string n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    if (n == lower) {
      out = static_cast<QualityLevel>(value);
      return true;
    }
  }
  return false;
}

const char* QualitySettings::LevelName(QualityLevel level) {
  for (const auto& [value, name] : EnumNames<QualityLevel>::values)
    if (value == static_cast<int>(level)) return name;
  return "High";
}

bool QualitySettings::postProcessingEnabled() { return Current().postProcessing_; }
void QualitySettings::SetPostProcessingEnabled(bool enabled) { Current().postProcessing_ = enabled; }
int QualitySettings::pixelLightCount() { return Current().pixelLights_; }
void QualitySettings::SetPixelLightCount(int count) { Current().pixelLights_ = std::max(count, 0); }

AntiAliasing QualitySettings::antiAliasing() {
  return level() == QualityLevel::Medium ? AntiAliasing::Fxaa : AntiAliasing::None;
}

int QualitySettings::msaaSamples() { return level() == QualityLevel::High ? 4 : 1; }

int QualitySettings::bloomLevels() {
  switch (level()) {
    case QualityLevel::High: return 4;
    case QualityLevel::Medium:
    case QualityLevel::Low: return 3;
  }
  return 5;
}

int QualitySettings::effectDownscale() { return level() == QualityLevel::Low ? 8 : 4; }

}  // namespace engine
