#pragma once
// Small components, a dummy asset type and a fixture with its own assets
// folder, shared by the scene-file tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"

namespace scenefile_test {

using namespace engine;

enum class Mode { Transform, Position, Both };

}  // namespace scenefile_test

template <>
struct engine::EnumNames<scenefile_test::Mode> {
  static constexpr std::pair<int, const char*> values[] = {{0, "Transform"}, {1, "Position"}, {2, "Both"}};
};

namespace scenefile_test {

// A colour swatch: the stand-in asset type ("swatches/Red.json", "builtin:Red").
class Swatch : public Asset {
 public:
  Color color;
};

struct Group {
  std::string label = "g";
  std::vector<Handle<GameObject>> members;
  void VisitFields(FieldVisitor& v) {
    v.Field("label", label);
    v.Field("members", members);
  }
};

// Every kind of field, with defaults that differ from the zero values.
class SceneProbe : public Component {
  QUINDLE_COMPONENT(SceneProbe)
 public:
  float speed = 0.5f;
  int32_t count = 3;
  bool flag = false;
  std::string label = "none";
  Vector3 offset{1, 2, 3};
  Quaternion turn{1, 0, 0, 0};
  Color tint = Color::White();
  Color32 tint32{10, 20, 30, 255};
  Mode mode = Mode::Position;
  Handle<GameObject> target;
  Handle<Transform> pivot;
  Handle<SceneProbe> peer;
  std::vector<Handle<GameObject>> parts;
  std::vector<Group> groups;
  std::vector<float> weights{1, 2};
  std::shared_ptr<Swatch> swatch;

  void VisitFields(FieldVisitor& v) override {
    v.Field("speed", speed);
    v.Field("count", count);
    v.Field("flag", flag);
    v.Field("label", label);
    v.Field("offset", offset);
    v.Field("turn", turn);
    v.Field("tint", tint);
    v.Field("tint32", tint32);
    v.Field("mode", mode);
    v.Field("target", target);
    v.Field("pivot", pivot);
    v.Field("peer", peer);
    v.Field("parts", parts);
    v.Field("groups", groups);
    v.Field("weights", weights);
    v.Field("swatch", swatch);
  }

  // What Awake saw, and the calls received, in order.
  std::string awakeTarget = "-";
  std::vector<std::string> calls;
  void Awake() override {
    awakeTarget = target ? target->name() : "none";
    calls.push_back("Awake");
  }
  void OnEnable() override { calls.push_back("OnEnable"); }
  void Start() override { calls.push_back("Start"); }
};

class SceneMarker : public Component {
  QUINDLE_COMPONENT(SceneMarker)
 public:
  int32_t value = 7;
  void VisitFields(FieldVisitor& v) override { v.Field("value", value); }
};

class SceneFileTest : public ::testing::Test {
 protected:
  SceneFileTest();
  ~SceneFileTest() override;

  // Writes a file under the test's assets folder.
  void Write(const std::string& rel, const std::string& text);
  std::string Full(const std::string& rel) const { return root_ + "/" + rel; }
  // Loads scenes/NAME.json and makes it the active scene (awoken).
  Scene* LoadActive(const std::string& name, int* errors = nullptr);
  std::string FirstError() const;

  Runtime rt;
  LogCapture log;
  std::string root_;
};

}  // namespace scenefile_test
