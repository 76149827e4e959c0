/*
 * Registers the link component and hands its neighbour list to the field visitor.
 */
#include "game/targets/BackgroundLink.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

QUINDLE_REGISTER_COMPONENT(BackgroundLink)

void BackgroundLink::VisitFields(engine::FieldVisitor& v) { v.Field("adjacentObjects", adjacentObjects); }
