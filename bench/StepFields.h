#pragma once
// What one step of each world writes into its scene: touching these fields
// (values unchanged) makes a frame redo what a step's changes make it redo
// (notifications, caches, normals), without any simulation.

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include "particles/ParticleSystem.h"
#include "particles/ParticleWorld.h"
#include "waves/HeightField.h"
#include "waves/RainDrops.h"
#include "waves/RainWorld.h"

inline void touchStepFields(ParticleWorld &world) {
    for (SoTranslation *t : world.particleSystem->translations)
        t->translation.touch();
}

inline void touchStepFields(RainWorld &world) {
    world.heightField->coordinateNode->point.touch();
    world.heightField->vertexPropertyNode->vertex.touch();
    for (SoTranslation *t : world.rainDrops->translations)
        t->translation.touch();
}
