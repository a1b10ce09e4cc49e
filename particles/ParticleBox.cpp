#include "particles/ParticleBox.h"

#include <cmath>

#include <Inventor/SbLine.h>
#include <Inventor/SbPlane.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>

#include "particles/Particle.h"

namespace {

constexpr float kTangentialRestitution = 0.5f;  // share of speed kept along a surface
constexpr float kNormalRestitution = 0.7f;      // share of speed kept across a surface
constexpr float kFarWallRestitution = 0.7f;     // further factor on the wall y = +d alone
constexpr int kFarWall = 3;                     // index of the wall y = +d

const SbVec3f kWallAmbient(0.3f, 0.3f, 0.8f);
const SbVec3f kWallDiffuse(0.8f, 0.8f, 0.8f);
constexpr float kWallTransparency = 0.3f;

// Unit length unless zero length, which stays as it is.
SbVec3f direction(SbVec3f v) {
    if (v.length() > 0.0f)
        v.normalize();
    return v;
}

void setCorner(float corner[3], float x, float y, float z) {
    corner[0] = x;
    corner[1] = y;
    corner[2] = z;
}

}  // namespace

ParticleBox::ParticleBox(float width, float depth, float height)
    : height(height), width(width), depth(depth) {
    const float w = width / 2.0f;
    const float d = depth / 2.0f;
    const float h = height;
    planes[0] = new SbPlane(SbVec3f(1.0f, 0.0f, 0.0f), SbVec3f(-w, -d, 0.0f));
    planes[1] = new SbPlane(SbVec3f(-1.0f, 0.0f, 0.0f), SbVec3f(w, -d, 0.0f));
    planes[2] = new SbPlane(SbVec3f(0.0f, 1.0f, 0.0f), SbVec3f(-w, -d, 0.0f));
    planes[3] = new SbPlane(SbVec3f(0.0f, -1.0f, 0.0f), SbVec3f(-w, d, 0.0f));
    planes[4] = new SbPlane(SbVec3f(0.0f, 0.0f, 1.0f), SbVec3f(-w, -d, 0.0f));

    setCorner(corners[0][0], -w, -d, h);
    setCorner(corners[0][1], -w, -d, 0.0f);
    setCorner(corners[0][2], w, -d, h);
    setCorner(corners[0][3], w, -d, 0.0f);

    setCorner(corners[1][0], w, -d, 0.0f);
    setCorner(corners[1][1], w, d, 0.0f);
    setCorner(corners[1][2], w, -d, h);
    setCorner(corners[1][3], w, d, h);

    setCorner(corners[2][0], -w, d, 0.0f);
    setCorner(corners[2][1], -w, -d, 0.0f);
    setCorner(corners[2][2], -w, d, h);
    setCorner(corners[2][3], -w, -d, h);

    setCorner(corners[3][0], w, d, 0.0f);
    setCorner(corners[3][1], -w, d, 0.0f);
    setCorner(corners[3][2], w, d, h);
    setCorner(corners[3][3], -w, d, h);

    setCorner(corners[4][0], w, -d, 0.0f);
    setCorner(corners[4][1], -w, -d, 0.0f);
    setCorner(corners[4][2], w, d, 0.0f);
    setCorner(corners[4][3], -w, d, 0.0f);
}

void ParticleBox::collide(Particle &p) const {
    if (p.previousPosition == p.position)
        return;
    const float w = width / 2.0f;
    const float d = depth / 2.0f;
    // Most calls pass no surface: that is told from the position the step
    // left, before anything is made.
    const SbVec3f &moved = p.position;
    if (!(moved[0] < -w || moved[0] >= w || moved[1] < -d || moved[1] >= d || moved[2] < 0.0f))
        return;
    // The path of the step, made when the first surface is found passed;
    // until then the position is still the one the step moved the particle
    // to.
    SbLine path;
    bool pathMade = false;
    for (int k = 0; k < kSurfaceCount; ++k) {
        const SbVec3f &at = p.position;
        // Strict on the negative sides and the floor, inclusive on the
        // positive sides.
        const bool outside[kSurfaceCount] = {at[0] < -w, at[0] >= w, at[1] < -d, at[1] >= d,
                                             at[2] < 0.0f};
        if (!outside[k])
            continue;
        if (!pathMade) {
            path.setValue(p.previousPosition, p.position);
            pathMade = true;
        }
        const SbPlane &plane = *planes[k];
        const SbVec3f &n = plane.getNormal();

        // Coin reports no intersection when |direction . normal| <
        // FLT_EPSILON and then leaves the point as it was, so each point
        // starts at its stand-in. B stays at the position only when
        // position + n rounds back to the position (|position| >= 2^24).
        SbVec3f foot = p.position;
        plane.intersect(SbLine(p.position, p.position + n), foot);
        SbVec3f crossing = foot;
        if (!plane.intersect(path, crossing)) {
            // The path runs parallel to the surface: the foot of the
            // perpendicular from the step's start stands in for the crossing,
            // so u2 still follows the direction of travel.
            plane.intersect(SbLine(p.previousPosition, p.previousPosition + n), crossing);
        }

        p.position = p.position + 2.0f * (foot - p.position);
        const SbVec3f u1 = direction(p.position - crossing);
        const SbVec3f u2 = direction(foot - crossing);
        const SbVec3f u3 = direction(p.position - foot);
        // Rounding can lift the product of two unit vectors just above 1,
        // where acos has no value.
        float cosine = u1.dot(u2);
        if (cosine > 1.0f)
            cosine = 1.0f;
        const float theta = std::acos(cosine);
        const float speed = p.velocity.length();
        const SbVec3f along = u2 * speed * std::cos(theta) * kTangentialRestitution;
        const SbVec3f across = u3 * speed * std::sin(theta) * kNormalRestitution;
        p.velocity = along + across;
        if (k == kFarWall)
            p.velocity = kFarWallRestitution * (along + across);
    }
}

SoSeparator *ParticleBox::buildScene() {
    SoSeparator *root = new SoSeparator;
    root->ref();
    for (int i = 0; i < kSurfaceCount; ++i) {
        SoSeparator *quad = new SoSeparator;
        quad->ref();
        SoMaterial *material = new SoMaterial;
        material->ambientColor = kWallAmbient;
        material->diffuseColor = kWallDiffuse;
        material->transparency = kWallTransparency;
        quad->addChild(material);
        SoCoordinate3 *coordinates = new SoCoordinate3;
        coordinates->point.setValues(0, 4, corners[i]);
        quad->addChild(coordinates);
        SoQuadMesh *mesh = new SoQuadMesh;
        mesh->verticesPerColumn = 2;
        mesh->verticesPerRow = 2;
        quad->addChild(mesh);
        quad->unrefNoDelete();
        root->addChild(quad);
    }
    root->unrefNoDelete();
    return root;
}
