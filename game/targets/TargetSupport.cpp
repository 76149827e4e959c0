// Field tables and registration of the small target-side components.
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "game/targets/BackgroundLink.h"
#include "game/targets/ReceiverGroup.h"
#include "game/targets/UsedMaterialProvider.h"

QUINDLE_REGISTER_COMPONENT(UsedMaterialProvider)
QUINDLE_REGISTER_COMPONENT(BackgroundLink)

void ReceiverGroup::VisitFields(engine::FieldVisitor& v) { v.Field("receivers", receivers); }
void UsedMaterialProvider::VisitFields(engine::FieldVisitor& v) { v.Field("usedMaterial", usedMaterial); }
// The visitor gets each field under a string of its own, so renaming the member alone leaves that
// name unchanged; code that looks fields up by name depends on the string.
void BackgroundLink::VisitFields(engine::FieldVisitor& v) { v.Field("adjacentObjects", adjacentObjects); }
