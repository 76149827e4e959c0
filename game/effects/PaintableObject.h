#pragma once
// PaintableObject: the new colour creeps over the object a vertex a frame, in
// a shuffled order. Each painted vertex carries the factor that turns the
// material's "_Color" into the new colour once the shader multiplies the two;
// when every vertex is done the factors go back to white and the material
// itself holds the new colour. It shows only with a shader that multiplies
// the vertex colour in (Quindle/Flat and Quindle/Unlit do).
//
// Vertex colours have 8-bit channels, so a painted vertex can darken a
// channel but not lift it above the material's: such a channel shows the
// material's value until the paint ends. A channel the material lacks (0)
// paints 1: no vertex colour can lift it, and the new colour arrives with the
// material at the end.
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"

namespace engine {
class MeshFilter;
}

class PaintableObject : public engine::Component {
  QUINDLE_COMPONENT(PaintableObject)
 public:
  engine::Handle<engine::MeshFilter> _meshFilter;
  std::vector<engine::Color> _colors;
  int32_t _numVertices = 0;

  // Prepares the colour array (all white, one per vertex). Must precede Paint.
  virtual void Init();
  // Starts the repaint to `newColor`; finishes after one frame per vertex.
  virtual void Paint(const engine::Color& newColor);

  // Scenes bind both: "Init" and "Paint" with a colour argument (docs/scene-format.md).
  void VisitOperations(engine::OperationVisitor& v) override;

  // The vertex colour that shows `newColor` over a material colour `material`.
  static engine::Color PaintColor(const engine::Color& material, const engine::Color& newColor);

 private:
  engine::Task PaintTask(engine::Color newColor);
  void PushColors();
};
