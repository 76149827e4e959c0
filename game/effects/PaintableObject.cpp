/*
 * Repaints a mesh through its vertex colours, then moves the result into the material. Init finds
 * the mesh and sizes _colors, Paint checks that there is something to paint and starts PaintTask,
 * and the task changes one entry per frame and has PushColors copy the whole array to the mesh.
 */
#include "game/effects/PaintableObject.h"

#include <algorithm>
#include <numeric>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(PaintableObject)

Color PaintableObject::PaintColor(const Color& material, const Color& newColor) {
  // A material channel of 0.8 going to 0.4 gives 0.5, and 0.8 * 0.5 is the wanted 0.4. Zero is
  // tested first to avoid the division.
  auto ratio = [](float to, float from) { return from == 0 ? 1.0f : to / from; };
  return {ratio(newColor.r, material.r), ratio(newColor.g, material.g), ratio(newColor.b, material.b), newColor.a};
}

void PaintableObject::VisitOperations(OperationVisitor& v) {
  v.Operation("Init", &PaintableObject::Init);
  v.Operation("Paint", &PaintableObject::Paint);
}

void PaintableObject::Init() {
  MeshFilter* filter = gameObject()->GetComponent<MeshFilter>();
  _meshFilter = Handle<MeshFilter>(filter);
  // Without a mesh the count is 0.
  _numVertices = filter && filter->sharedMesh() ? filter->sharedMesh()->vertexCount() : 0;
  _colors.assign(static_cast<size_t>(_numVertices), Color::White());
}

void PaintableObject::Paint(const Color& newColor) {
  if (!_meshFilter || !gameObject()->GetComponent<Renderer>()) {
    Log::Warning("PaintableObject " + gameObject()->name() + ": Paint before Init, or no mesh and renderer");
    return;
  }
  StartCoroutine(PaintTask(newColor));
}

void PaintableObject::PushColors() {
  // Looked up anew on each call, because the task spans many frames and the filter may be gone by
  // then.
  MeshFilter* filter = _meshFilter.Get();
  if (!filter) return;
  std::shared_ptr<Mesh> mesh = filter->mesh();
  if (!mesh) return;
  std::vector<Color32> c32(_colors.size());
  std::transform(_colors.begin(), _colors.end(), c32.begin(), [](const Color& c) { return c.ToColor32(); });
  mesh->SetColors32(std::move(c32));
}

Task PaintableObject::PaintTask(Color newColor) {
  std::shared_ptr<Material> m = gameObject()->GetComponent<Renderer>()->material();
  const Color paint = PaintColor(m ? m->GetColor("_Color") : Color::White(), newColor);

  std::vector<int> order(static_cast<size_t>(_numVertices));
  std::iota(order.begin(), order.end(), 0);
  Random random(Random::SharedNextUInt());
  std::vector<uint32_t> keys(order.size());
  for (auto& k : keys) k = random.NextUInt();
  // Sorting vertex indices by random keys shuffles them; equal keys keep index order, so the keys
  // alone decide the result.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });

  for (int index : order) {
    // Another Init during the wait can shrink _colors while order still holds the earlier indices.
    if (index < static_cast<int>(_colors.size())) _colors[static_cast<size_t>(index)] = paint;
    co_await EndOfFrame();
    PushColors();
  }
  // No frame wait separates this reset from the material's new colour, so the old colour does not
  // flash up in between.
  std::fill(_colors.begin(), _colors.end(), Color::White());
  PushColors();
  if (m) m->SetColor("_Color", newColor);
}
