/*
 * Maps the profile's settings to named fields and registers a JSON loader that fills a new profile
 * through those same field visits. A document that cannot be read gives no asset, while one that
 * is not a JSON object is logged and still gives a profile with default values.
 */
#include "engine/render/PostProcessProfile.h"

#include "engine/scene/AssetDatabase.h"
#include "engine/scene/JsonFieldReader.h"
#include "engine/scene/SceneFileLog.h"

namespace engine {

void BloomSettings::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("intensity", intensity);
  v.Field("threshold", threshold);
  v.Field("softKnee", softKnee);
  v.Field("diffusion", diffusion);
  v.Field("color", color);
}

void PostProcessProfile::VisitFields(FieldVisitor& v) { v.Field("bloom", bloom); }

std::shared_ptr<PostProcessProfile> PostProcessProfile::Clone() const {
  // Bloom is held by value, so the copy constructor already gives the clone numbers of its own.
  auto copy = std::make_shared<PostProcessProfile>(*this);
  copy->set_name(name() + " (Instance)");
  return copy;
}

namespace {

std::shared_ptr<Asset> LoadProfile(const std::string& rel, const std::string& full) {
  SceneFileLog log(SceneFileLog::LabelFor("post-processing profile", full, AssetDatabase::Current().root()));
  nlohmann::json doc;
  if (!log.ReadDocument(full, doc)) return nullptr;
  auto profile = std::make_shared<PostProcessProfile>();
  std::string name = rel;
  // "postprocessing/Night.json" ends up as "Night"; the size test below leaves a file called just
  // ".json" its name.
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
  profile->set_name(name);
  if (!doc.is_object()) {
    log.Error("", "a profile is a JSON object");
    return profile;
  }
  JsonFieldReader::Context ctx;
  ctx.log = &log;
  ctx.assets = &AssetDatabase::Current();
  ctx.ownerType = "PostProcessProfile";
  JsonFieldReader reader(doc, "", JsonFieldReader::Pass::Values, ctx);
  profile->VisitFields(reader);
  // Has to follow VisitFields: the fields asked for there are the ones that count as known.
  reader.ReportUnknownFields();
  return profile;
}

[[maybe_unused]] const bool kProfileLoaderRegistered = [] {
  AssetDatabase::RegisterLoader<PostProcessProfile>(LoadProfile);
  return true;
}();

}  // namespace

}  // namespace engine
