#include "waves/HeightField.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <algorithm>

namespace {
// Square of the wave speed (20 units per second), units^2 / s^2.
constexpr double kWaveSpeedSquared = 400.0;
}  // namespace

// The quotient is checked before it becomes an int: a zero, negative or NaN
// spacing gives an empty grid instead of an undefined conversion.
int HeightField::cellsAlong(int extent, float spacing) {
    const float cells = extent / spacing;
    if (!(cells >= 0.0f && cells < 2147483648.0f)) return 0;  // 2^31: past INT_MAX
    return static_cast<int>(cells);
}

HeightField::HeightField(int xMin, int xMax, int yMin, int yMax, float spacing,
                         float heightDamping)
    : nx(cellsAlong(xMax - xMin, spacing)),
      ny(cellsAlong(yMax - yMin, spacing)),
      xMin(xMin),
      xMax(xMax),
      yMin(yMin),
      yMax(yMax),
      spacing(spacing),
      vertices(new float[3 * static_cast<size_t>(nx) * ny]),
      coordinateNode(new SoCoordinate3),
      vertexPropertyNode(new SoVertexProperty),
      next(nx + 2, std::vector<WaterCell>(ny + 2)),
      current(nx + 2, std::vector<WaterCell>(ny + 2)),
      heightDamping(heightDamping) {}

void HeightField::step(float dt) {
    const float k = static_cast<float>(static_cast<double>(dt) * kWaveSpeedSquared /
                                       (static_cast<double>(spacing) * spacing));
    for (int i = 1; i <= nx; ++i) {
        for (int j = 1; j <= ny; ++j) {
            const WaterCell &cell = current[i][j];
            const float s = ((current[i + 1][j].height + current[i - 1][j].height) +
                             current[i][j + 1].height) +
                            current[i][j - 1].height;
            // Double on the stored floats, one rounding when stored.
            next[i][j].velocity = static_cast<float>(
                (static_cast<double>(s) - 4.0 * cell.height) * k + cell.velocity);
            const double height =
                static_cast<double>(dt) * next[i][j].velocity + cell.height;
            next[i][j].height = static_cast<float>(height * heightDamping);

            // The ghosts take the edge cell's height from before this step, a
            // zero-slope boundary that lags one step behind.
            if (i == 1) next[0][j].height = cell.height;
            if (i == nx) next[nx + 1][j].height = cell.height;
            if (j == 1) next[i][0].height = cell.height;
            if (j == ny) next[i][ny + 1].height = cell.height;

            vertices[3 * ((i - 1) * ny + (j - 1)) + 2] = next[i][j].height;
        }
    }
    for (int i = 0; i < nx + 2; ++i)
        std::copy(next[i].begin(), next[i].end(), current[i].begin());

    coordinateNode->point.touch();
    vertexPropertyNode->vertex.touch();
}

void HeightField::reset() {
    for (auto *buffer : {&next, &current})
        for (std::vector<WaterCell> &row : *buffer)
            std::fill(row.begin(), row.end(), WaterCell());

    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            float *vertex = vertices + 3 * (i * ny + j);
            vertex[0] = static_cast<float>(xMin + i * static_cast<double>(spacing));
            vertex[1] = static_cast<float>(yMin + j * static_cast<double>(spacing));
            vertex[2] = 0.0f;
        }
    }

    vertexPropertyNode->vertex.touch();
    coordinateNode->point.touch();
}

SoSeparator *HeightField::buildScene() {
    SoSeparator *root = new SoSeparator;
    root->ref();

    SoBaseColor *colour = new SoBaseColor;
    colour->rgb.setValue(0.6f, 0.6f, 0.8f);
    root->addChild(colour);

    SoComplexity *complexity = new SoComplexity;
    complexity->value = 1.0f;
    complexity->textureQuality = 0.0f;
    complexity->type = SoComplexity::SCREEN_SPACE;
    root->addChild(complexity);

    SoShapeHints *hints = new SoShapeHints;
    hints->vertexOrdering = SoShapeHints::COUNTERCLOCKWISE;
    root->addChild(hints);

    // Both fields show the one array in place; it must never be resized
    // through them (Coin would then free it).
    vertexPropertyNode->vertex.setValuesPointer(nx * ny, static_cast<const float *>(vertices));
    root->addChild(vertexPropertyNode);
    coordinateNode->point.setValuesPointer(nx * ny, static_cast<const float *>(vertices));
    root->addChild(coordinateNode);

    SoQuadMesh *mesh = new SoQuadMesh;
    mesh->verticesPerRow = ny;
    mesh->verticesPerColumn = nx;
    mesh->vertexProperty = vertexPropertyNode;
    root->addChild(mesh);

    root->unrefNoDelete();
    return root;
}
