#include "particles/ParticleBox.h"

#include <cmath>

#include <Inventor/SbPlane.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <gtest/gtest.h>

#include "particles/Particle.h"
#include "tests/particles/ParticleTestSupport.h"

namespace {

// One impact: the particle before the collision and what it must be after
// (the tolerance on the velocity is for the tests that allow one).
struct CollideCase {
    const char *name;
    SbVec3f previousPosition;
    SbVec3f position;
    SbVec3f velocity;
    SbVec3f expectedPosition;
    SbVec3f expectedVelocity;
    float velocityUlps = 8;
};

TEST(ParticleBox, CollideReflectsAtPassedSurfaces) {
    const float kRoot2 = std::sqrt(2.0f);
    const float kRoot5 = std::sqrt(5.0f);
    // Speed after the wall x = +2.5 in the corner case: |(-2.8, 2, 0)|.
    const float kCornerSpeed = std::sqrt(2.8f * 2.8f + 2.0f * 2.0f);
    // A glancing floor impact along (0.1371, 0.1188, 0) where the product of
    // the two unit vectors rounds to just above 1: clamped, theta is 0 and
    // half the speed of 5.742 stays along the path. A path this flat meets
    // the floor at a point known only to a few millionths, hence the slack.
    const SbVec3f glancingAlong(0.13707233f, 0.11876905f, 0);
    const float glancingSpeed = SbVec3f(4.34f, 3.76f, 0).length();
    using Case = CollideCase;
    const Case cases[] = {
        {"InsideUntouched", SbVec3f(0, 0, 1), SbVec3f(0.1f, 0, 1), SbVec3f(2, 0, 0),
         SbVec3f(0.1f, 0, 1), SbVec3f(2, 0, 0)},
        {"UnmovedOutsideUntouched", SbVec3f(0, 0, -1), SbVec3f(0, 0, -1),
         SbVec3f(1, 2, 3), SbVec3f(0, 0, -1), SbVec3f(1, 2, 3)},
        // Along the normal: u2 is zero, theta is pi/2, only 0.7 across stays.
        {"FloorStraight", SbVec3f(0, 0, 0.1f), SbVec3f(0, 0, -0.1f), SbVec3f(0, 0, -4),
         SbVec3f(0, 0, 0.1f), SbVec3f(0, 0, 2.8f)},
        {"FloorOblique", SbVec3f(0, 0, 0.1f), SbVec3f(0.2f, 0, -0.1f),
         SbVec3f(4, 0, -4), SbVec3f(0.2f, 0, 0.1f), SbVec3f(2, 0, 2.8f)},
        // The wall y = +2.5 takes a further 0.7 of both parts.
        {"WallYPlus", SbVec3f(0, 2.4f, 1), SbVec3f(0.2f, 2.6f, 1), SbVec3f(4, 4, 0),
         SbVec3f(0.2f, 2.4f, 1), SbVec3f(1.4f, -1.96f, 0)},
        {"WallYMinus", SbVec3f(0, -2.4f, 1), SbVec3f(0.2f, -2.6f, 1),
         SbVec3f(4, -4, 0), SbVec3f(0.2f, -2.4f, 1), SbVec3f(2, 2.8f, 0)},
        {"WallXPlus", SbVec3f(2.4f, 0, 1), SbVec3f(2.6f, 0.2f, 1), SbVec3f(4, 4, 0),
         SbVec3f(2.4f, 0.2f, 1), SbVec3f(-2.8f, 2, 0)},
        {"WallXMinus", SbVec3f(-2.4f, 0, 1), SbVec3f(-2.6f, -0.2f, 1),
         SbVec3f(-4, -4, 0), SbVec3f(-2.4f, -0.2f, 1), SbVec3f(2.8f, -2, 0)},
        // On a positive wall counts as outside: mirrored onto itself, and
        // with P = A = B every direction is zero, so the speed goes.
        {"OnWallXPlus", SbVec3f(2.4f, 0, 1), SbVec3f(2.5f, 0, 1), SbVec3f(2, 0, 0),
         SbVec3f(2.5f, 0, 1), SbVec3f(0, 0, 0)},
        {"OnWallYPlus", SbVec3f(0, 2.4f, 1), SbVec3f(0, 2.5f, 1), SbVec3f(0, 2, 0),
         SbVec3f(0, 2.5f, 1), SbVec3f(0, 0, 0)},
        // On a negative wall or on the floor counts as inside.
        {"OnWallXMinus", SbVec3f(-2.4f, 0, 1), SbVec3f(-2.5f, 0, 1), SbVec3f(-2, 0, 0),
         SbVec3f(-2.5f, 0, 1), SbVec3f(-2, 0, 0)},
        {"OnWallYMinus", SbVec3f(0, -2.4f, 1), SbVec3f(0, -2.5f, 1), SbVec3f(0, -2, 0),
         SbVec3f(0, -2.5f, 1), SbVec3f(0, -2, 0)},
        {"OnFloor", SbVec3f(0, 0, 0.1f), SbVec3f(0, 0, 0), SbVec3f(0, 0, -2),
         SbVec3f(0, 0, 0), SbVec3f(0, 0, -2)},
        // Out through the corner: x = +2.5 first, then y = +2.5 with the same
        // path line, each at 45 degrees.
        {"CornerTwoWalls", SbVec3f(2.4f, 2.4f, 1), SbVec3f(2.6f, 2.6f, 1),
         SbVec3f(4, 4, 0), SbVec3f(2.4f, 2.4f, 1),
         SbVec3f(-0.7f * kCornerSpeed * 0.5f / kRoot2, -0.7f * kCornerSpeed * 0.7f / kRoot2, 0)},
        {"AboveDrawnWalls", SbVec3f(0, 2.4f, 7), SbVec3f(0.2f, 2.6f, 7),
         SbVec3f(4, 4, 0), SbVec3f(0.2f, 2.4f, 7), SbVec3f(1.4f, -1.96f, 0)},
        {"GoingUpAboveWalls", SbVec3f(0, 0, 6), SbVec3f(0, 0, 7), SbVec3f(0, 0, 20),
         SbVec3f(0, 0, 7), SbVec3f(0, 0, 20)},
        // Already below the floor and moving parallel to it: the foot of the
        // perpendicular from the start, (0, 0, 0), stands in for the crossing.
        {"ParallelBelowFloor", SbVec3f(0, 0, -0.1f), SbVec3f(0.2f, 0, -0.1f),
         SbVec3f(4, 0, 0), SbVec3f(0.2f, 0, 0.1f),
         SbVec3f(4 * 2 / kRoot5 * 0.5f, 0, 4 / kRoot5 * 0.7f)},
        {"GlancingFloorProductAboveOne", SbVec3f(-1.27378595f, 0.0913088322f, 9.40384552e-07f),
         SbVec3f(-1.13671362f, 0.210077375f, -9.50610684e-08f), SbVec3f(4.34f, 3.76f, 0),
         SbVec3f(-1.13671362f, 0.210077375f, 9.50610684e-08f),
         glancingAlong / glancingAlong.length() * glancingSpeed * 0.5f, 64},
    };
    const ParticleBox box(5, 5, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Particle p;
        p.mass = 5;
        p.force.setValue(1, 2, 3);
        p.previousPosition = c.previousPosition;
        p.position = c.position;
        p.velocity = c.velocity;
        box.collide(p);
        expectNear(p.position, c.expectedPosition);
        expectNear(p.velocity, c.expectedVelocity, c.velocityUlps);
        EXPECT_EQ(p.previousPosition, c.previousPosition);
        EXPECT_EQ(p.mass, 5.0f);
        EXPECT_EQ(p.force, SbVec3f(1, 2, 3));
    }
}

// The same impacts to the bit, worked out separately in single precision,
// each operation rounded in the order the collision gives, with correctly
// rounded acos, cos and sin. A plausible other rounding (true division in
// place of the reciprocal when normalising, the speed taken into the
// factors before the direction, another order of the length's sum) moves
// some of these by an ulp, which the tolerances above let pass.
TEST(ParticleBox, CollideGivesTheseBits) {
    using Case = CollideCase;
    const Case cases[] = {
        {"FloorStraight", SbVec3f(0, 0, 0.1f), SbVec3f(0, 0, -0.1f), SbVec3f(0, 0, -4),
         SbVec3f(0, 0, 0x1.99999ap-4f), SbVec3f(0, 0, 0x1.666666p+1f)},
        {"FloorOblique", SbVec3f(0, 0, 0.1f), SbVec3f(0.2f, 0, -0.1f), SbVec3f(4, 0, -4),
         SbVec3f(0x1.99999ap-3f, 0, 0x1.99999ap-4f), SbVec3f(0x1.fffffep+0f, 0, 0x1.666664p+1f)},
        {"FloorSkew", SbVec3f(0.3f, -0.7f, 0.13f), SbVec3f(0.41f, -0.52f, -0.07f),
         SbVec3f(2.2f, 3.6f, -4.0f), SbVec3f(0x1.a3d70ap-2f, -0x1.0a3d7p-1f, 0x1.1eb852p-4f),
         SbVec3f(0x1.19998cp+0f, 0x1.ccccd2p+0f, 0x1.666666p+1f)},
        {"WallYPlus", SbVec3f(0, 2.4f, 1), SbVec3f(0.2f, 2.6f, 1), SbVec3f(4, 4, 0),
         SbVec3f(0x1.99999ap-3f, 0x1.333334p+1f, 1), SbVec3f(0x1.666672p+0f, -0x1.f5c27ep+0f, 0)},
        {"WallYPlusSkew", SbVec3f(1.1f, 2.31f, 0.8f), SbVec3f(1.23f, 2.57f, 0.69f),
         SbVec3f(2.6f, 5.2f, -2.2f), SbVec3f(0x1.3ae148p+0f, 0x1.370a3ep+1f, 0x1.6147aep-1f),
         SbVec3f(0x1.d1eb84p-1f, -0x1.4624dep+1f, -0x1.8a3d68p-1f)},
        {"WallYMinus", SbVec3f(0, -2.4f, 1), SbVec3f(0.2f, -2.6f, 1), SbVec3f(4, -4, 0),
         SbVec3f(0x1.99999ap-3f, -0x1.333334p+1f, 1), SbVec3f(0x1.000008p+1f, 0x1.66665ap+1f, 0)},
        {"CornerTwoWalls", SbVec3f(2.4f, 2.4f, 1), SbVec3f(2.6f, 2.6f, 1), SbVec3f(4, 4, 0),
         SbVec3f(0x1.333334p+1f, 0x1.333334p+1f, 1), SbVec3f(-0x1.b40328p-1f, -0x1.31356cp+0f, 0)},
    };
    const ParticleBox box(5, 5, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Particle p;
        p.previousPosition = c.previousPosition;
        p.position = c.position;
        p.velocity = c.velocity;
        box.collide(p);
        EXPECT_TRUE(sameBits(p.position, c.expectedPosition));
        EXPECT_TRUE(sameBits(p.velocity, c.expectedVelocity));
    }
}

TEST(ParticleBox, PlanesFaceIntoTheBox) {
    const ParticleBox box(4, 6, 3);
    EXPECT_EQ(box.width, 4.0f);
    EXPECT_EQ(box.depth, 6.0f);
    EXPECT_EQ(box.height, 3.0f);
    const SbVec3f normals[] = {SbVec3f(1, 0, 0), SbVec3f(-1, 0, 0), SbVec3f(0, 1, 0),
                               SbVec3f(0, -1, 0), SbVec3f(0, 0, 1)};
    const float distances[] = {-2, -2, -3, -3, 0};  // normal . point
    for (int k = 0; k < ParticleBox::kSurfaceCount; ++k) {
        EXPECT_EQ(box.planes[k]->getNormal(), normals[k]) << "plane " << k;
        EXPECT_EQ(box.planes[k]->getDistanceFromOrigin(), distances[k]) << "plane " << k;
    }
}

TEST(ParticleBox, SceneHoldsFiveTranslucentQuads) {
    ParticleBox box(4, 6, 3);  // w = 2, d = 3, h = 3
    const float expected[5][4][3] = {
        {{-2, -3, 3}, {-2, -3, 0}, {2, -3, 3}, {2, -3, 0}},
        {{2, -3, 0}, {2, 3, 0}, {2, -3, 3}, {2, 3, 3}},
        {{-2, 3, 0}, {-2, -3, 0}, {-2, 3, 3}, {-2, -3, 3}},
        {{2, 3, 0}, {-2, 3, 0}, {2, 3, 3}, {-2, 3, 3}},
        {{2, -3, 0}, {-2, -3, 0}, {2, 3, 0}, {-2, 3, 0}},
    };
    SoSeparator *root = box.buildScene();
    EXPECT_EQ(root->getRefCount(), 0);
    root->ref();
    ASSERT_EQ(root->getNumChildren(), 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(root->getChild(i)->isOfType(SoSeparator::getClassTypeId()));
        auto *quad = static_cast<SoSeparator *>(root->getChild(i));
        ASSERT_EQ(quad->getNumChildren(), 3);
        ASSERT_TRUE(quad->getChild(0)->isOfType(SoMaterial::getClassTypeId()));
        ASSERT_TRUE(quad->getChild(1)->isOfType(SoCoordinate3::getClassTypeId()));
        ASSERT_TRUE(quad->getChild(2)->isOfType(SoQuadMesh::getClassTypeId()));
        auto *material = static_cast<SoMaterial *>(quad->getChild(0));
        ASSERT_EQ(material->ambientColor.getNum(), 1);
        EXPECT_EQ(material->ambientColor[0], SbColor(0.3f, 0.3f, 0.8f));
        ASSERT_EQ(material->diffuseColor.getNum(), 1);
        EXPECT_EQ(material->diffuseColor[0], SbColor(0.8f, 0.8f, 0.8f));
        ASSERT_EQ(material->transparency.getNum(), 1);
        EXPECT_EQ(material->transparency[0], 0.3f);
        EXPECT_TRUE(material->specularColor.isDefault());
        EXPECT_TRUE(material->emissiveColor.isDefault());
        EXPECT_TRUE(material->shininess.isDefault());
        auto *coordinates = static_cast<SoCoordinate3 *>(quad->getChild(1));
        ASSERT_EQ(coordinates->point.getNum(), 4);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(coordinates->point[j], SbVec3f(expected[i][j])) << "quad " << i << " corner " << j;
            EXPECT_EQ(SbVec3f(box.corners[i][j]), SbVec3f(expected[i][j]));
        }
        auto *mesh = static_cast<SoQuadMesh *>(quad->getChild(2));
        EXPECT_EQ(mesh->verticesPerColumn.getValue(), 2);
        EXPECT_EQ(mesh->verticesPerRow.getValue(), 2);
    }
    root->unref();
}

}  // namespace
