/*
 * Registers the component and hands its one material field to visitors by name.
 */
#include "game/targets/UsedMaterialProvider.h"

#include "engine/render/Material.h"
#include "engine/scene/ComponentRegistry.h"

QUINDLE_REGISTER_COMPONENT(UsedMaterialProvider)

void UsedMaterialProvider::VisitFields(engine::FieldVisitor& v) { v.Field("usedMaterial", usedMaterial); }
