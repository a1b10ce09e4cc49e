#pragma once
// The water surface: a height field over [xMin, xMax] x [yMin, yMax] advanced
// by an explicit finite-difference step of the 2D wave equation. Interior
// cells are surrounded by a ring of ghost cells that give the stencil its
// neighbours at the edges. Every height is mirrored into a vertex array that
// the surface mesh draws in place.

#include <vector>

#include "waves/WaterCell.h"

class SoCoordinate3;
class SoSeparator;
class SoVertexProperty;

class HeightField {
public:
    // Without damping unless asked: every new height is multiplied by
    // heightDamping, and a factor of exactly 1 changes no bit.
    HeightField(int xMin, int xMax, int yMin, int yMax, float spacing,
                float heightDamping = 1.0f);

    // Cells of the given spacing that fit in an integer extent, truncated:
    // nx and ny.
    static int cellsAlong(int extent, float spacing);

    void step(float dt);  // dt in seconds
    void reset();
    SoSeparator *buildScene();

    int nx;  // interior cells along x
    int ny;  // interior cells along y
    int xMin, xMax;  // scene units
    int yMin, yMax;  // scene units
    float spacing;   // side of one cell, scene units
    // nx * ny vertices of three floats (x, y, z); vertex i * ny + j shows
    // interior cell (i + 1, j + 1). Shown in place by both nodes below.
    float *vertices;
    SoCoordinate3 *coordinateNode;
    SoVertexProperty *vertexPropertyNode;
    // [i][j], i along x in 0..nx+1, j along y in 0..ny+1; row 0, row nx+1 and
    // the first and last cell of every row are the ghost ring.
    std::vector<std::vector<WaterCell>> next;     // written by a step
    std::vector<std::vector<WaterCell>> current;  // read by a step, read and written by the rain
    float heightDamping;  // factor on every new height, dimensionless
};
