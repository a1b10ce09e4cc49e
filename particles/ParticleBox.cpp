#include "particles/ParticleBox.h"

#include <cfloat>
#include <cmath>

#include <Inventor/SbPlane.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>

#include "particles/Length.h"
#include "particles/Particle.h"
#include "particles/RoundedTrig.h"

namespace {

constexpr float kTangentialRestitution = 0.5f;  // share of speed kept along a surface
constexpr float kNormalRestitution = 0.7f;      // share of speed kept across a surface
constexpr float kFarWallRestitution = 0.7f;     // further factor on the wall y = +d alone
constexpr int kFarWall = 3;                     // index of the wall y = +d

const SbVec3f kWallAmbient(0.3f, 0.3f, 0.8f);
const SbVec3f kWallDiffuse(0.8f, 0.8f, 0.8f);
constexpr float kWallTransparency = 0.3f;

// Coin's SbLine, SbPlane::intersect and SbVec3f's length and normalize,
// written out with the same single-precision operations in the same order,
// so that the collision calls nothing and makes no temporaries.

// Unit length unless zero length, which stays as it is: SbVec3f::normalize,
// which multiplies by the reciprocal of the length.
SbVec3f normalized(SbVec3f v) {
    const float length = lengthOf(v);
    if (length > 0.0f)
        v /= length;
    return v;
}

// SbLine(origin, point): the origin and the unit direction towards point.
struct Line {
    Line(const SbVec3f &origin, const SbVec3f &point)
        : position(origin), direction(normalized(point - origin)) {}
    SbVec3f position;
    SbVec3f direction;
};

// SbPlane::intersect(line, point): false, with the point untouched, when
// the line is parallel to the plane within FLT_EPSILON.
bool intersect(const SbVec3f &normal, float distance, const Line &line, SbVec3f &point) {
    if (std::fabs(line.direction.dot(normal)) < FLT_EPSILON)
        return false;
    const float t = (distance - normal.dot(line.position)) / normal.dot(line.direction);
    point = line.position + t * line.direction;
    return true;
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
    // The path of the step: at least one surface is passed, and until the
    // first one the position is still the one the step moved the particle to.
    const Line path(p.previousPosition, p.position);
    for (int k = 0; k < kSurfaceCount; ++k) {
        const SbVec3f &at = p.position;
        // Strict on the negative sides and the floor, inclusive on the
        // positive sides.
        const bool outside[kSurfaceCount] = {at[0] < -w, at[0] >= w, at[1] < -d, at[1] >= d,
                                             at[2] < 0.0f};
        if (!outside[k])
            continue;
        const SbPlane &plane = *planes[k];
        const SbVec3f &n = plane.getNormal();
        const float distance = plane.getDistanceFromOrigin();

        // Coin reports no intersection when |direction . normal| <
        // FLT_EPSILON and then leaves the point as it was, so each point
        // starts at its stand-in. B stays at the position only when
        // position + n rounds back to the position (|position| >= 2^24).
        SbVec3f foot = p.position;
        intersect(n, distance, Line(p.position, p.position + n), foot);
        SbVec3f crossing = foot;
        if (!intersect(n, distance, path, crossing)) {
            // The path runs parallel to the surface: the foot of the
            // perpendicular from the step's start stands in for the crossing,
            // so u2 still follows the direction of travel.
            intersect(n, distance, Line(p.previousPosition, p.previousPosition + n), crossing);
        }

        p.position = p.position + 2.0f * (foot - p.position);
        const SbVec3f u1 = normalized(p.position - crossing);
        const SbVec3f u2 = normalized(foot - crossing);
        const SbVec3f u3 = normalized(p.position - foot);
        // Rounding can lift the product of two unit vectors just above 1,
        // where acos has no value.
        float cosine = u1.dot(u2);
        if (cosine > 1.0f)
            cosine = 1.0f;
        // The correctly rounded functions, the same bits on every platform.
        const float theta = roundedAcos(cosine);
        const float speed = lengthOf(p.velocity);
        const SbVec3f along = u2 * speed * roundedCos(theta) * kTangentialRestitution;
        const SbVec3f across = u3 * speed * roundedSin(theta) * kNormalRestitution;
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
