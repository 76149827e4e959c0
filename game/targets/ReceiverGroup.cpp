/*
 * Hands a receiver group's renderer handles to the field visitor.
 */
#include "game/targets/ReceiverGroup.h"

#include "engine/render/Renderer.h"

void ReceiverGroup::VisitFields(engine::FieldVisitor& v) { v.Field("receivers", receivers); }
