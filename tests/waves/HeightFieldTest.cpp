/*
 * Drives the water grid by hand and checks what each step leaves behind. A test takes flat water
 * from one of the two helpers or builds its own grid, writes heights or velocities into current,
 * calls step, and reads back current, next, the vertex array or the scene nodes. Water cells are
 * indexed from 1 to nx and 1 to ny; index 0 and the index past the end belong to a ring of ghost
 * cells that stands in for neighbours outside the water. Results that the arithmetic fixes exactly
 * are compared exactly, the others within a few ulp.
 */
#include "waves/HeightField.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoVertexProperty.h>
#include <Inventor/sensors/SoFieldSensor.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/Families.h"
#include "tests/support/FloatBits.h"
#include "tests/waves/BuildExpectations.h"
#include "waves/RainBuilds.h"

namespace {

constexpr float kDt = RainFamily::settings.timeStep;  // seconds, the programs' step

// A build's water, flat.
HeightField &makeField(const RainBuild &build) {
    HeightField *field = new HeightField(gridXMin, gridXMax, gridYMin, gridYMax,
                                         build.gridSpacing, build.heightDamping);
    field->reset();
    return *field;
}

// Water over -50..50 at a spacing of its own, flat, undamped unless asked.
HeightField &flatField(float spacing, float heightDamping = 1.0f) {
    HeightField *field = new HeightField(-50, 50, -50, 50, spacing, heightDamping);
    field->reset();
    return *field;
}

// Cells count from 1 because of the ghost ring, vertices from 0, and a row of vertices runs along
// y. On a 50 by 50 grid cell (20, 30) is vertex 19 x 50 + 29 = 979, and its height is float 3 x
// 979 + 2 = 2939.
float vertexZ(const HeightField &field, int i, int j) {
    return field.vertices[3 * ((i - 1) * field.ny + (j - 1)) + 2];
}

// The velocity is updated first and the new velocity then moves the height. At spacing 2 with
// damping 0.8 the raised cell gets V = (0 - 4) x 2 = -8 and H = (1 - 0.02 x 8) x 0.8 = 0.672; each
// neighbour gets V = 2 and H = 0.04 x 0.8 = 0.032.
TEST(HeightFieldTest, OneRaisedCellSpreadsToItsFourNeighbours) {
    for (const RainBuild &build : kRainBuilds) {
        SCOPED_TRACE(build.program);
        const BuildExpectation *expected = expectationFor(build);
        // expectationFor has already recorded the failure, so the loop goes on to the next build
        // instead of reading through null.
        if (!expected) continue;

        HeightField &field = makeField(build);
        // Far enough from every edge, at 50 and at 100 cells a side, that no ghost plays a part.
        const int i = 20, j = 30;
        field.current[i][j].height = 1.0f;
        field.step(kDt);

        // k rounds to a whole number at the builds' spacings, so the
        // velocities are exact.
        EXPECT_EQ(field.current[i][j].velocity, expected->centreVelocity);
        // The height takes in dt and the damping, which binary floats cannot hold exactly, so it
        // is compared within 4 ulp. The vertex is a copy of the height and must match it exactly.
        EXPECT_FLOAT_EQ(field.current[i][j].height, expected->centreHeight);
        EXPECT_EQ(vertexZ(field, i, j), field.current[i][j].height);
        const int neighbours[4][2] = {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}};
        for (const auto &n : neighbours) {
            EXPECT_EQ(field.current[n[0]][n[1]].velocity, expected->neighbourVelocity);
            EXPECT_FLOAT_EQ(field.current[n[0]][n[1]].height, expected->neighbourHeight);
            EXPECT_EQ(vertexZ(field, n[0], n[1]), field.current[n[0]][n[1]].height);
        }
        // Only the four direct neighbours count, and they are read as they were before the step.
        // The diagonal cell therefore stays flat, and the cell two away gets no velocity, as it
        // would if it saw the neighbour's new height.
        EXPECT_EQ(field.current[i + 1][j + 1].height, 0.0f);
        EXPECT_EQ(field.current[i + 2][j].velocity, 0.0f);
    }
}

// The comparison takes in the ghost ring, so copying back only the water cells after a step would
// not pass.
TEST(HeightFieldTest, StepLeavesBothBuffersEqualInTheirOwnStorage) {
    HeightField &field = flatField(2.0f);
    field.current[5][7].height = 1.0f;
    // A corner cell of the water touches two ghosts, which makes the ring hold something other
    // than zero when the buffers are compared.
    field.current[1][1].height = -0.5f;
    const WaterCell *firstRow = field.current[0].data();
    field.step(kDt);
    field.step(kDt);
    EXPECT_EQ(field.current[0].data(), firstRow);
    for (int i = 0; i < field.nx + 2; ++i)
        for (int j = 0; j < field.ny + 2; ++j) {
            EXPECT_EQ(field.current[i][j].height, field.next[i][j].height);
            EXPECT_EQ(field.current[i][j].velocity, field.next[i][j].velocity);
        }
}

// One cell's step where the order of the sums or their precision shows in
// the last bit: each expected value comes out different if the neighbours are
// summed in another order, k or the sub-steps after the sum are formed in
// single precision, or the height is rounded before it is damped.
struct RoundingCase {
    const char *name;
    float spacing;
    float heightDamping;   // 1: undamped
    float neighbours[4];   // heights of (i+1, j), (i-1, j), (i, j+1), (i, j-1)
    // Height comes first and velocity second; after is what one step must leave in the cell.
    WaterCell before, after;
};

// One step forms V' = (sum of neighbours - 4H) k + V and then H' = (dt V' + H) x damping, and each
// case picks inputs for which one detail of this shows in the result.
TEST(HeightFieldTest, WaveStepRoundsWhereItsArithmeticIsFixed) {
    const RoundingCase cases[] = {
        // ((2^-24 + (1 + 2^-23)) - 2^-24) + 2^-23 ties to even twice: 1 + 3 ulp;
        // every other order or pairing, and the exact sum, give 1 + 2 or 1 + 1 ulp.
        {"neighbours summed in order", 2.0f, 1.0f,
         {0x1p-24f, 0x1.000002p+0f, -0x1p-24f, 0x1p-23f},
         {0.0f, 0.0f}, {0x1.47ae1cp-5f, 0x1.000006p+1f}},
        // k = 0.02 x 400 / 3.3^2 in double: in float it comes out 1 ulp off.
        {"k in double", 3.3f, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f}, {0x1.e17098p-7f, 0x1.781ff8p-1f}},
        // (s - 4H) k + V with s = 2^-28, H = 1, V = 8, k = 2: 2^-27, not 0.
        {"velocity in double", 2.0f, 1.0f, {0x1p-30f, 0x1p-30f, 0x1p-30f, 0x1p-30f},
         {1.0f, 8.0f}, {1.0f, 0x1p-27f}},
        // dt V + H with dt V just above half an ulp of 1: rounds up only in double.
        {"height in double", 2.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f},
         {1.0f, 0x1.900002p-19f}, {0x1.000002p+0f, 0x1.900002p-19f}},
        // (dt V + H) x 0.8 rounded once; rounding dt V + H first gives 1 ulp more.
        {"damped before rounding", 2.0f, 0.8f, {1.0f, 1.0f, 1.0f, 1.0f},
         {1.0f, 0x1.166666p+3f}, {0x1.e0ded2p-1f, 0x1.166666p+3f}},
    };
    for (const RoundingCase &c : cases) {
        SCOPED_TRACE(c.name);
        HeightField &field = flatField(c.spacing, c.heightDamping);
        // An inner cell at each spacing used, even at 3.3, which gives only 30 cells a side, so
        // all four neighbours are water.
        const int i = 10, j = 10;
        field.current[i][j] = c.before;
        // In the last two cases the neighbours stand level with the cell, so 4 - 4 x 1 cancels,
        // the velocity passes through unchanged and only the height's arithmetic is tested. For
        // the last one V stays 8.7 and H becomes (0.174 + 1) x 0.8 = 0.9392.
        field.current[i + 1][j].height = c.neighbours[0];
        field.current[i - 1][j].height = c.neighbours[1];
        field.current[i][j + 1].height = c.neighbours[2];
        field.current[i][j - 1].height = c.neighbours[3];
        field.step(kDt);
        // EXPECT_FLOAT_EQ would accept a value up to 4 ulp off, and the differences these cases
        // look for are as small as 1 ulp.
        EXPECT_TRUE(sameBits(field.current[i][j].velocity, c.after.velocity));
        EXPECT_TRUE(sameBits(field.current[i][j].height, c.after.height));
    }
}

// One side of the grid: a water cell on the edge and the ghost directly outside it.
struct EdgeCase {
    const char *name;
    int cell[2];
    int ghost[2];  // the cell's neighbour in the ghost ring
};

// A ghost takes the height its edge cell had before the step, so it lags one step behind: the cell
// goes 1, 0.84, 0.5904 while the ghost goes 0, 1, 0.84. The same numbers must come out on all four
// sides.
TEST(HeightFieldTest, GhostTakesTheEdgeCellsOldHeightAndFeedsItBackNextStep) {
    HeightField &probe = flatField(2.0f);
    // The probe only supplies nx and ny for the table. Cell 17 along an edge is well away from the
    // corners, so just one ghost borders the raised cell.
    const int nx = probe.nx, ny = probe.ny, mid = 17;
    const EdgeCase edges[] = {
        {"low x", {1, mid}, {0, mid}},
        {"high x", {nx, mid}, {nx + 1, mid}},
        {"low y", {mid, 1}, {mid, 0}},
        {"high y", {mid, ny}, {mid, ny + 1}},
    };
    for (const EdgeCase &edge : edges) {
        SCOPED_TRACE(edge.name);
        HeightField &field = flatField(2.0f);
        // These references are read again after each step, which works only because a step leaves
        // the rows of current in their own storage.
        WaterCell &cell = field.current[edge.cell[0]][edge.cell[1]];
        WaterCell &ghost = field.current[edge.ghost[0]][edge.ghost[1]];
        cell.height = 1.0f;

        field.step(kDt);
        // Updated as an interior cell would be: the ghost still held 0.
        EXPECT_EQ(cell.velocity, -8.0f);
        EXPECT_FLOAT_EQ(cell.height, 0.84f);
        EXPECT_EQ(ghost.height, 1.0f);
        EXPECT_EQ(ghost.velocity, 0.0f);

        // Neighbours 0.04 three times and the ghost's 1: V = (1.12 - 3.36) 2 - 8.
        // Had the ghost taken the new 0.84, V would be -12.8.
        field.step(kDt);
        // Unlike the exact -8 of the first step, this velocity is built from the rounded heights
        // 0.84 and 0.04, so it is compared within 4 ulp.
        EXPECT_FLOAT_EQ(cell.velocity, -12.48f);
        EXPECT_FLOAT_EQ(cell.height, 0.5904f);
        EXPECT_FLOAT_EQ(ghost.height, 0.84f);
    }
}

// The first step reads the written 1 as a neighbour, giving the edge cell V = (1 - 0) x 2 = 2 and
// H = 0.02 x 2 = 0.04. The same step then leaves the ghost with the edge cell's old height, 0, so
// the written value is gone before the second step.
TEST(HeightFieldTest, HeightWrittenIntoAGhostIsUsedOnce) {
    HeightField &field = flatField(2.0f);
    const int j = 12;
    field.current[0][j].height = 1.0f;
    field.step(kDt);
    EXPECT_EQ(field.current[1][j].velocity, 2.0f);
    EXPECT_FLOAT_EQ(field.current[1][j].height, 0.04f);
    EXPECT_EQ(field.current[0][j].height, 0.0f);  // the edge cell's old height
    field.step(kDt);
    EXPECT_FLOAT_EQ(field.current[0][j].height, 0.04f);
}

// A corner of the ring is the direct neighbour of no water cell, so a step has no use for it, and
// a ghost only passes on a height. Both must stay zero however long the waves run.
TEST(HeightFieldTest, CornersAndGhostVelocitiesStayZero) {
    for (const RainBuild &build : kRainBuilds) {
        SCOPED_TRACE(build.program);
        HeightField &field = makeField(build);
        const int nx = field.nx, ny = field.ny;
        // The disturbances sit in the four corner cells of the water, as close as possible to the
        // ring's corners, and one is a velocity so that a ghost copying more than the height would
        // be caught.
        field.current[1][1].height = 1.0f;
        field.current[nx][ny].height = -1.0f;
        field.current[1][ny].velocity = 3.0f;
        field.current[nx][1].height = 0.5f;
        for (int n = 0; n < 20; ++n) field.step(kDt);
        for (auto *buffer : {&field.current, &field.next}) {
            for (const auto &corner : {(*buffer)[0][0], (*buffer)[0][ny + 1],
                                       (*buffer)[nx + 1][0], (*buffer)[nx + 1][ny + 1]})
                EXPECT_EQ(corner.height, 0.0f);
            for (int i = 0; i < nx + 2; ++i)
                for (int j : {0, ny + 1}) EXPECT_EQ((*buffer)[i][j].velocity, 0.0f);
            for (int j = 0; j < ny + 2; ++j)
                for (int i : {0, nx + 1}) EXPECT_EQ((*buffer)[i][j].velocity, 0.0f);
        }
        EXPECT_NE(field.current[0][1].height, 0.0f);  // the ghosts did take part
    }
}

// With nothing raised, each sum and product is zero, so no rounding can creep in and the
// comparison is exact even after 100 steps. ASSERT stops at the first bad cell instead of
// reporting thousands.
TEST(HeightFieldTest, WaterAtRestStaysAtRest) {
    for (const RainBuild &build : kRainBuilds) {
        SCOPED_TRACE(build.program);
        HeightField &field = makeField(build);
        for (int n = 0; n < 100; ++n) field.step(kDt);
        for (const auto &row : field.current)
            for (const WaterCell &cell : row) {
                ASSERT_EQ(cell.height, 0.0f);
                ASSERT_EQ(cell.velocity, 0.0f);
            }
        for (int k = 0; k < field.nx * field.ny; ++k) ASSERT_EQ(field.vertices[3 * k + 2], 0.0f);
    }
}

// With dt = 0, k is 0 as well, so neighbours and ghosts have no influence: V' = 0 + V and H' = (0
// + H) x damping. This holds for edge cells too, hence the loops over the full water area.
TEST(HeightFieldTest, ZeroTimeStepKeepsVelocitiesAndOnlyDamps) {
    for (const RainBuild &build : kRainBuilds) {
        SCOPED_TRACE(build.program);
        const BuildExpectation *expected = expectationFor(build);
        if (!expected) continue;
        HeightField &field = makeField(build);
        // Uneven values of both signs, so that a cell written to the wrong place or mixed with a
        // neighbour shows.
        for (int i = 1; i <= field.nx; ++i)
            for (int j = 1; j <= field.ny; ++j)
                field.current[i][j] = {std::sin(0.3f * i) * std::cos(0.2f * j), 0.1f * (i - j)};
        // A full copy of the buffer, because the step overwrites current.
        const auto before = field.current;
        field.step(0.0f);
        // H x d of two floats is exact in double, so one rounding of it is
        // the float product.
        for (int i = 1; i <= field.nx; ++i)
            for (int j = 1; j <= field.ny; ++j) {
                ASSERT_EQ(field.current[i][j].velocity, before[i][j].velocity);
                ASSERT_EQ(field.current[i][j].height,
                          before[i][j].height * expected->heightDamping);
            }
    }
}

// A grid over -50..50 in x with its own y range, and the cell counts and last vertex it must give.
struct GridCase {
    const char *name;
    int yMin, yMax;
    float spacing;
    int nx, ny;
    float lastX, lastY;  // the far corner of the vertices
};

// The first vertex lies on the lower bounds and the last one spacing or more before the upper
// ones. Spacing 3 gives 100 / 3 = 33 cells after truncation, so the last vertex is at -50 + 32 x 3
// = 46.
TEST(HeightFieldTest, VerticesCoverTheGridOneSpacingShortOfTheUpperBounds) {
    const GridCase cases[] = {
        {"spacing 2", -50, 50, 2.0f, 50, 50, 48.0f, 48.0f},
        {"spacing 1", -50, 50, 1.0f, 100, 100, 49.0f, 49.0f},
        {"spacing 3 truncates 100 / 3", -50, 50, 3.0f, 33, 33, 46.0f, 46.0f},
        {"not square: rows run along y", -20, 20, 2.0f, 50, 20, 48.0f, 18.0f},
        // -50 + 332 x 0.3f rounded once; in float, 1 ulp more.
        {"spacing 0.3 rounds once", -50, 50, 0.3f, 333, 333, 0x1.8ccccep+5f, 0x1.8ccccep+5f},
    };
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.name);
        HeightField field(-50, 50, c.yMin, c.yMax, c.spacing);
        // These must stop the test on failure: the loops below index the buffers' vertices by the
        // expected counts and could otherwise run past the array.
        ASSERT_EQ(field.nx, c.nx);
        ASSERT_EQ(field.ny, c.ny);
        // Two more than the cell count in each direction, for the ghosts on both sides.
        ASSERT_EQ(field.current.size(), size_t(c.nx + 2));
        ASSERT_EQ(field.next[0].size(), size_t(c.ny + 2));
        field.reset();
        // Each coordinate from the integer bound and the float spacing,
        // rounded once.
        for (int i = 0; i < c.nx; ++i)
            for (int j = 0; j < c.ny; ++j) {
                const float *v = field.vertices + 3 * (i * c.ny + j);
                ASSERT_TRUE(sameBits(v[0], static_cast<float>(-50 + i * double(c.spacing))));
                ASSERT_TRUE(sameBits(v[1], static_cast<float>(c.yMin + j * double(c.spacing))));
                ASSERT_EQ(v[2], 0.0f);
            }
        const float *last = field.vertices + 3 * (c.nx * c.ny - 1);
        EXPECT_TRUE(sameBits(last[0], c.lastX));
        EXPECT_TRUE(sameBits(last[1], c.lastY));
    }
}

// On a square grid, mixing up nx and ny in the vertex index goes unnoticed; with 50 by 20 cells it
// moves the height to another vertex.
TEST(HeightFieldTest, NonSquareGridWritesEachHeightToItsOwnVertex) {
    HeightField field(-50, 50, -20, 20, 2.0f);
    field.reset();
    field.current[7][3].height = 1.0f;
    field.step(kDt);
    for (int i = 1; i <= field.nx; ++i)
        for (int j = 1; j <= field.ny; ++j)
            ASSERT_EQ(vertexZ(field, i, j), field.current[i][j].height);
    // The index is written out here without vertexZ, so that a slip in the helper cannot hide:
    // cell (7, 3) is vertex 6 x 20 + 2 = 122, where a row length of 50 would give 302.
    EXPECT_EQ(field.vertices[3 * (6 * field.ny + 2) + 2], field.current[7][3].height);
}

// A spacing of 200 gives 100 / 200, truncated to 0 cells. Zero, negative and NaN spacings must
// also end at 0 rather than at a negative or meaningless count.
TEST(HeightFieldTest, SpacingThatGivesNoWholeCellMakesAnEmptyGrid) {
    for (float spacing : {0.0f, -1.0f, NAN, 200.0f}) {
        SCOPED_TRACE(spacing);
        HeightField field(-50, 50, -50, 50, spacing);
        EXPECT_EQ(field.nx, 0);
        // Just the two ghost rows are left.
        EXPECT_EQ(field.current.size(), 2u);
        // Resetting, stepping and building the scene must all get through with no vertices at all.
        field.reset();
        field.step(kDt);
        field.buildScene()->unref();
    }
}

TEST(HeightFieldTest, ResetMidRunFlattensBothBuffersAndTheVertices) {
    HeightField &field = flatField(1.0f);
    field.current[30][40].height = 2.0f;
    field.current[1][5].height = -1.0f;
    for (int n = 0; n < 10; ++n) field.step(kDt);
    // Set after the last step, so current and next differ here and only the reset can clear it.
    field.current[0][9].height = 0.3f;
    field.reset();
    for (auto *buffer : {&field.current, &field.next})
        for (const auto &row : *buffer)
            for (const WaterCell &cell : row) {
                ASSERT_EQ(cell.height, 0.0f);
                ASSERT_EQ(cell.velocity, 0.0f);
            }
    for (int i = 0; i < field.nx; ++i)
        for (int j = 0; j < field.ny; ++j) {
            const float *v = field.vertices + 3 * (i * field.ny + j);
            // At spacing 1 the coordinates are whole numbers, which floats hold exactly. The reset
            // must restore x and y as well as flatten z.
            ASSERT_EQ(v[0], -50.0f + i);
            ASSERT_EQ(v[1], -50.0f + j);
            ASSERT_EQ(v[2], 0.0f);
        }
}

// Records which of the two shared fields is told of a change, in order.
struct TouchLog {
    std::vector<std::string> names;
    // Both sensors keep this object's address, so a TouchLog has to stay where it was built.
    SoFieldSensor point{record, this}, vertex{record, this};
    static void record(void *data, SoSensor *sensor) {
        TouchLog *log = static_cast<TouchLog *>(data);
        // The two sensors share one callback, and the sensor's address tells which field changed.
        log->names.push_back(sensor == &log->point ? "point" : "vertex");
    }
    explicit TouchLog(HeightField &field) {
        point.setPriority(0);  // fires at once, so the order is kept
        vertex.setPriority(0);
        point.attach(&field.coordinateNode->point);
        vertex.attach(&field.vertexPropertyNode->vertex);
    }
};

// Each list is compared as a whole, so besides the order it checks that each field is touched
// exactly once per call.
TEST(HeightFieldTest, StepTouchesPointThenVertexAndResetTheOtherWay) {
    HeightField &field = flatField(2.0f);
    SoSeparator *scene = field.buildScene();
    scene->ref();
    TouchLog log(field);
    field.step(kDt);
    EXPECT_EQ(log.names, (std::vector<std::string>{"point", "vertex"}));
    log.names.clear();
    field.reset();
    EXPECT_EQ(log.names, (std::vector<std::string>{"vertex", "point"}));
    // The sensors let go before the scene does, since the unref may delete the nodes whose fields
    // they watch.
    log.point.detach();
    log.vertex.detach();
    scene->unref();
}

// The scene must show the field's own vertex array, not a copy, so that a step changes the picture
// without rebuilding anything.
TEST(HeightFieldTest, SceneHasSixChildrenAndShowsTheVertexArrayInPlace) {
    HeightField field(-50, 50, -20, 20, 2.0f);  // nx 50, ny 20
    field.reset();
    SoSeparator *scene = field.buildScene();
    // The scene comes back unreferenced; the caller has to ref it to keep it.
    EXPECT_EQ(scene->getRefCount(), 0);
    scene->ref();
    ASSERT_EQ(scene->getNumChildren(), 6);

    auto *colour = dynamic_cast<SoBaseColor *>(scene->getChild(0));
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->rgb.getNum(), 1);
    EXPECT_EQ(colour->rgb[0], SbColor(0.6f, 0.6f, 0.8f));

    auto *complexity = dynamic_cast<SoComplexity *>(scene->getChild(1));
    ASSERT_NE(complexity, nullptr);
    EXPECT_EQ(complexity->type.getValue(), SoComplexity::SCREEN_SPACE);
    EXPECT_EQ(complexity->value.getValue(), 1.0f);
    EXPECT_EQ(complexity->textureQuality.getValue(), 0.0f);

    auto *hints = dynamic_cast<SoShapeHints *>(scene->getChild(2));
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->vertexOrdering.getValue(), SoShapeHints::COUNTERCLOCKWISE);

    EXPECT_EQ(scene->getChild(3), static_cast<SoNode *>(field.vertexPropertyNode));
    EXPECT_EQ(scene->getChild(4), static_cast<SoNode *>(field.coordinateNode));
    const SoMFVec3f *fields[] = {&field.vertexPropertyNode->vertex, &field.coordinateNode->point};
    for (const SoMFVec3f *f : fields) {
        EXPECT_EQ(f->getNum(), 50 * 20);
        // Equal addresses prove that both fields share the one array, which equal contents would
        // not.
        EXPECT_EQ(reinterpret_cast<const float *>(f->getValues(0)), field.vertices);
    }
    // With no colours here the base colour above applies, and with no normals the shape has to
    // generate its own.
    EXPECT_EQ(field.vertexPropertyNode->normal.getNum(), 0);
    EXPECT_EQ(field.vertexPropertyNode->orderedRGBA.getNum(), 0);

    auto *mesh = dynamic_cast<SoQuadMesh *>(scene->getChild(5));
    ASSERT_NE(mesh, nullptr);
    // A mesh row runs along y, so it has ny vertices, and there are nx rows.
    EXPECT_EQ(mesh->verticesPerRow.getValue(), 20);
    EXPECT_EQ(mesh->verticesPerColumn.getValue(), 50);
    EXPECT_EQ(mesh->vertexProperty.getValue(), static_cast<SoNode *>(field.vertexPropertyNode));

    // A step writes through the array that the fields show.
    field.current[3][4].height = 1.0f;
    field.step(kDt);
    for (const SoMFVec3f *f : fields) {
        EXPECT_EQ(reinterpret_cast<const float *>(f->getValues(0)), field.vertices);
        // Cell (3, 4) is vertex 2 x 20 + 3 = 43.
        EXPECT_EQ((*f)[2 * 20 + 3][2], field.current[3][4].height);
    }
    scene->unref();
}

}  // namespace
