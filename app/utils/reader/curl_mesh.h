#pragma once

#include "app/utils/raster/mesh_rasterizer.h"
#include "app/utils/reader/curl_frame.h"

#include <QSize>
#include <vector>

// The page is deformed as a fixed grid whatever its size.
inline constexpr int kCurlRows = 35;
inline constexpr int kCurlColumns = 57;

// One grid vertex in a frame: where it lies on the flat page, where it is drawn, how far it has wrapped around
// the cylinder (0 to π) and how far past the cylinder it has gone.
struct CurlVertex {
    QPointF flat;
    QPointF position;
    double wrap = 0;
    double overrun = 0;
    bool curled = false;
};

// The colours the back of the sheet is shaded with, computed once per paint.
struct CurlPalette {
    bool darkPaper = false;
    QRgb darkBack1 = 0;
    QRgb darkBack2 = 0;
    QRgb lightBack = 0;
    // Back image pixels per page pixel; (0, 0) without a back image.
    QPointF backScale;
};

enum class CurlFace { Front, Back };

// The triangles of one frame, three vertices each: the front of the sheet (texture positions in the front image,
// grey shading), the back (texture positions in the back image, back-paper colours) and the back again with the
// ghost's colours.
struct CurlMesh {
    std::vector<CurlVertex> grid; // row by row
    std::vector<MeshVertex> front;
    std::vector<MeshVertex> back;
    std::vector<MeshVertex> ghost;
};

CurlVertex deformCurlVertex(const CurlFrame &frame, int row, int column);
CurlPalette curlPalette(const CurlFrame &frame, QSize backImageSize);
// A triangle whose corners have all curled and wrapped past a quarter turn on average shows its back.
CurlFace classify(const CurlVertex &a, const CurlVertex &b, const CurlVertex &c);
// The front image is captured at `pixelRatio`, so a page point p samples it at p × pixelRatio.
void emitFront(CurlMesh &mesh, double pixelRatio, const CurlVertex &a, const CurlVertex &b, const CurlVertex &c);
void emitBack(CurlMesh &mesh, const CurlFrame &frame, const CurlPalette &palette, const CurlVertex &a,
    const CurlVertex &b, const CurlVertex &c);
// The colour of a back vertex from its light, sin⁹ of its wrap, its ripple and its rim darkening.
QRgb shadeBackPaper(const CurlPalette &palette, QRgb paper, double light, double sin9, double ripple, double rim);
CurlMesh buildCurlMesh(const CurlFrame &frame, double pixelRatio, QSize backImageSize);
// The front triangles as they are drawn: the cells of each grid row that lie wholly flat merged into one rectangle
// (two triangles) per run, then every other front triangle in its order. It covers the same pixels with the same
// texels as the front list, with far fewer and larger triangles where most of the page is flat.
std::vector<MeshVertex> mergedFront(const CurlMesh &mesh, double pixelRatio);
