#pragma once
// Collider layers and layer masks used by the ray queries.
//
// A collider sits on one layer, 0 to 31; a query takes a mask with one bit per
// layer it may hit.
#include <cstdint>

namespace engine {

inline constexpr int kLayerCount = 32;
inline constexpr int kDefaultLayer = 0;
// Colliders on this layer are skipped by queries that use the default mask.
inline constexpr int kIgnoreRaycastLayer = 2;

// The layer named "PostProcessing": objects that the post-processing effects
// treat apart (the quote's letters).
inline constexpr int kPostProcessingLayer = 8;

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Every layer except "Ignore Raycast".
inline constexpr uint32_t DefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);

constexpr uint32_t LayerBit(int layer) { return layer >= 0 && layer < kLayerCount ? 1u << layer : 0u; }

}  // namespace engine
