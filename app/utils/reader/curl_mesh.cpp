/*
 * Bends a flat grid of page points around the frame's cylinder and sorts the resulting triangles
 * into front, back and ghost lists for drawing. buildCurlMesh moves every grid point, shades each
 * one once, then classifies the triangles and copies their corners into the lists. mergedFront
 * later walks the same cells in the same order to find its place in the front list, so the order
 * in forEachTriangle, the rule in classify and the walk in mergedFront have to change together.
 */
#include "app/utils/reader/curl_mesh.h"

#include "app/utils/raster/argb_mix.h"
#include "app/utils/relative_luminance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

QRgb opaqueGrey(double level)
{
    const int g = int(std::lround(std::clamp(level, 0.0, 1.0) * 255));
    return qRgba(g, g, g, 255);
}

// The two triangles of each grid cell, in the order they are classified and drawn.
template<typename Visit>
void forEachTriangle(const std::vector<CurlVertex> &grid, Visit visit)
{
    for (int i = 0; i < kCurlRows - 1; ++i) {
        for (int j = 0; j < kCurlColumns - 1; ++j) {
            // The cell's top-left corner. Both triangles share the diagonal from there to the
            // bottom-right corner, and mergedFront repeats this split by hand.
            const std::size_t c = std::size_t(i * kCurlColumns + j);
            visit(grid[c], grid[c + 1], grid[c + kCurlColumns + 1]);
            visit(grid[c], grid[c + kCurlColumns + 1], grid[c + kCurlColumns]);
        }
    }
}

} // namespace

// Points up to the fold stay where they are. Beyond it, the distance d from the fold is laid along
// the half circle first and what is left runs back flat over the page. The across-coordinate is
// kept, so before the depth cue a point moves only along the axis.
CurlVertex deformCurlVertex(const CurlFrame &frame, int row, int column)
{
    const double width = frame.size.width();
    const double height = frame.size.height();
    CurlVertex vertex;
    vertex.flat = QPointF(width * column / (kCurlColumns - 1), height * row / (kCurlRows - 1));
    vertex.position = vertex.flat;
    const double a = frame.along(vertex.flat);
    const double b = frame.across(vertex.flat);
    if (a <= frame.fold)
        return vertex;
    vertex.curled = true;
    const double d = a - frame.fold;
    const double r = frame.radius;
    double z = 0;
    double along = 0;
    if (d > std::numbers::pi * r) {
        // Past the cylinder: the sheet lies face down, settling towards the page as it goes.
        vertex.wrap = std::numbers::pi;
        // With r = 50 and d = 200, the half circle uses 157.08, the overrun is 42.92 and the point
        // lands 42.92 before the fold.
        vertex.overrun = d - std::numbers::pi * r;
        z = 2 * r * frame.liftFactor * std::exp(-vertex.overrun / frame.decay);
        along = frame.fold - vertex.overrun;
    } else {
        // Arc length over radius gives the angle. At a quarter turn the point is at its farthest,
        // fold + r and r high; at a half turn it is back at the fold, where the flat part above
        // takes over without a jump along the axis.
        vertex.wrap = d / r;
        z = r * (1 - std::cos(vertex.wrap));
        along = frame.fold + r * std::sin(vertex.wrap);
    }
    QPointF q = frame.point(b, along);
    if (frame.depthCue && z > 0.05) {
        // A lifted point moves away from the page's centre as if seen from a viewer in front of it.
        const double f = std::clamp(z / std::max(frame.viewerDistance - z, 80.0), 0.0, 0.12);
        q.rx() += (q.x() - width / 2) * f * 0.24;
        // The sine fades the vertical shift to nothing in the first and last rows, so the depth
        // cue does not push the sheet's top and bottom edges up or down.
        q.ry() += (q.y() - height / 2) * f * 0.85 * std::sin(std::numbers::pi * row / (kCurlRows - 1));
    }
    vertex.position = q;
    return vertex;
}

CurlPalette curlPalette(const CurlFrame &frame, QSize backImageSize)
{
    CurlPalette palette;
    // Decides which branch shadeBackPaper takes for the whole paint. The limit falls between greys
    // 136, which counts as dark, and 137, which does not.
    palette.darkPaper = relativeLuminance(QColor::fromRgba(frame.paper)) < 0.25;
    palette.darkBack1 = lerpArgb(frame.paper, 0xFF2B364C, 0.6);
    palette.darkBack2 = lerpArgb(palette.darkBack1, 0xFF475569, 0.48);
    palette.lightBack = lerpArgb(frame.paper, 0xFF23201B, 0.24);
    // Without a back image the scale stays (0, 0) and each back corner samples texture position
    // (0, 0). The check also keeps a size with one zero side from giving a half-valid scale.
    if (!backImageSize.isEmpty())
        palette.backScale
            = QPointF(backImageSize.width() / frame.size.width(), backImageSize.height() / frame.size.height());
    return palette;
}

CurlFace classify(const CurlVertex &a, const CurlVertex &b, const CurlVertex &c)
{
    // The curled flags matter beside the mean: wraps of 0, π and π average 2.09, past π/2, yet the
    // uncurled corner keeps the triangle on the front. buildCurlMesh relies on this, as it
    // prepares back corners for curled points only.
    const bool back = a.curled && b.curled && c.curled && (a.wrap + b.wrap + c.wrap) / 3 > std::numbers::pi / 2;
    return back ? CurlFace::Back : CurlFace::Front;
}

namespace {

// Uncurled points stay pure white, which mergedFront assumes when it writes its own corners. A
// curled point darkens with its wrap: at a quarter turn the level is 0.7 + 0.02 + 0.06 = 0.78, a
// grey of 199.
MeshVertex frontCorner(double pixelRatio, const CurlVertex &vertex)
{
    QRgb colour = 0xFFFFFFFF;
    if (vertex.curled) {
        const double s = std::sin(vertex.wrap);
        const double sin4 = (s * s) * (s * s);
        colour = opaqueGrey(0.7 + 0.3 * std::cos(vertex.wrap) + 0.02 * sin4 + 0.06 * sin4 * sin4 * s);
    }
    return {vertex.position, vertex.flat * pixelRatio, colour};
}

// A back corner of the sheet and the same corner of the ghost.
struct BackCorner {
    MeshVertex sheet;
    MeshVertex ghost;
};

// Light, ripple and rim are worked out here and turned into a colour by shadeBackPaper. The ghost
// corner shares the position and texture position of the sheet corner and differs only in colour.
BackCorner backCorner(const CurlFrame &frame, const CurlPalette &palette, const CurlVertex &vertex)
{
    const double r = frame.radius;
    const double width = frame.size.width();
    const double s = std::sin(vertex.wrap);
    const double sin4 = (s * s) * (s * s);
    const double sin9 = sin4 * sin4 * s;
    double ripple = 0;
    if (vertex.overrun != 0) {
        // A single soft wave on the flat part after the cylinder: it rises from 0, peaks near 0.40
        // at an overrun of about 1.73r and is gone from 1.85πr on, where the clamped sine reaches
        // 0.
        ripple = std::clamp(std::exp(-vertex.overrun / (2.5 * r))
                * std::sin(std::clamp(vertex.overrun / (1.85 * r), 0.0, std::numbers::pi)),
            0.0, 1.0);
    }
    double rim = 0;
    if (frame.depthCue && frame.half > 0.35 && width > 0) {
        // The back darkens towards the spine late in the turn, where the sheet is about to land.
        const double x = frame.rightToLeft ? width - vertex.position.x() : vertex.position.x();
        const double w = std::clamp(x / (0.14 * width), 0.0, 1.0);
        // Squared falloff over the 14% of the width next to the spine, scaled from 0 at half =
        // 0.35 up to 1 at the end of the turn. At half = 0.675 and x = 0.07 × width this is 0.25 ×
        // 0.5 = 0.125.
        rim = (1 - w) * (1 - w) * (frame.half - 0.35) / 0.65;
    }
    // At a quarter turn this gives 0.78, the same level as frontCorner, so the light does not jump
    // where the sheet changes from front to back.
    const double light
        = std::clamp(0.7 - 0.2 * std::cos(vertex.wrap) + 0.02 * sin4 + 0.06 * sin9 + 0.035 * ripple, 0.0, 1.0);
    const QPointF texture(vertex.flat.x() * palette.backScale.x(), vertex.flat.y() * palette.backScale.y());
    const double g = std::clamp(-std::cos(vertex.wrap), 0.0, 1.0);
    // A smoothstep: the ghost is invisible up to a quarter turn, about half opaque at 2π/3 and
    // fully opaque once the sheet lies face down.
    const int ghostAlpha = int(std::lround(std::clamp(g * g * (3 - 2 * g), 0.0, 1.0) * 255));
    return {{vertex.position, texture, shadeBackPaper(palette, frame.paper, light, sin9, ripple, rim)},
        {vertex.position, texture, qRgba(255, 255, 255, ghostAlpha)}};
}

} // namespace

void emitFront(CurlMesh &mesh, double pixelRatio, const CurlVertex &a, const CurlVertex &b, const CurlVertex &c)
{
    for (const CurlVertex *vertex : {&a, &b, &c})
        mesh.front.push_back(frontCorner(pixelRatio, *vertex));
}

void emitBack(CurlMesh &mesh, const CurlFrame &frame, const CurlPalette &palette, const CurlVertex &a,
    const CurlVertex &b, const CurlVertex &c)
{
    for (const CurlVertex *vertex : {&a, &b, &c}) {
        const BackCorner corner = backCorner(frame, palette, *vertex);
        // Both lists grow together, so the same index in back and ghost is the same corner.
        mesh.back.push_back(corner.sheet);
        mesh.ghost.push_back(corner.ghost);
    }
}

QRgb shadeBackPaper(const CurlPalette &palette, QRgb paper, double light, double sin9, double ripple, double rim)
{
    if (palette.darkPaper) {
        // On dark paper more light moves the colour away from the paper: none at 0.5, all the way
        // to darkBack1 at 0.96.
        const QRgb c1 = lerpArgb(paper, palette.darkBack1, std::clamp((light - 0.5) / 0.46, 0.0, 1.0));
        const QRgb c2 = lerpArgb(c1, palette.darkBack2, std::clamp(0.58 * sin9 + 0.36 * ripple, 0.0, 1.0));
        return rim > 0.001 ? lerpArgb(c2, 0xFF070B14, 0.42 * rim) : c2;
    }
    // On light paper it works the other way: 0.96 leaves the paper as it is, 0.78 goes halfway to
    // lightBack and 0.6 all the way. A full rim adds another 0.26.
    const QRgb c = lerpArgb(paper, palette.lightBack, std::clamp((0.96 - light) / 0.36 + 0.26 * rim, 0.0, 1.0));
    // For corners from backCorner, sin9 drives the sheen on the cylinder and the ripple takes over
    // past it, where the wrap is fixed at π.
    const double sheen = std::clamp(0.28 * sin9 + 0.14 * ripple, 0.0, 0.44);
    return argbOver(qRgba(255, 255, 255, int(std::lround(sheen * 255))), c);
}

CurlMesh buildCurlMesh(const CurlFrame &frame, double pixelRatio, QSize backImageSize)
{
    CurlMesh mesh;
    mesh.grid.reserve(std::size_t(kCurlRows * kCurlColumns));
    for (int i = 0; i < kCurlRows; ++i) {
        for (int j = 0; j < kCurlColumns; ++j)
            mesh.grid.push_back(deformCurlVertex(frame, i, j));
    }
    // Counted first, so that each list is allocated once.
    std::size_t backTriangles = 0;
    forEachTriangle(mesh.grid, [&](const CurlVertex &a, const CurlVertex &b, const CurlVertex &c) {
        backTriangles += classify(a, b, c) == CurlFace::Back;
    });
    const std::size_t triangles = std::size_t(2 * (kCurlRows - 1) * (kCurlColumns - 1));
    mesh.front.reserve(3 * (triangles - backTriangles));
    mesh.back.reserve(3 * backTriangles);
    mesh.ghost.reserve(3 * backTriangles);
    const CurlPalette palette = curlPalette(frame, backImageSize);
    // Each grid vertex is a corner of up to six triangles: its corners are worked out once.
    std::vector<MeshVertex> fronts;
    std::vector<BackCorner> backs;
    fronts.reserve(mesh.grid.size());
    // Sized rather than reserved so that an entry has the same index as its grid point; entries of
    // uncurled points stay default and are not read.
    backs.resize(mesh.grid.size());
    for (std::size_t i = 0; i < mesh.grid.size(); ++i) {
        fronts.push_back(frontCorner(pixelRatio, mesh.grid[i]));
        if (mesh.grid[i].curled) // only corners that all curled show the back
            backs[i] = backCorner(frame, palette, mesh.grid[i]);
    }
    forEachTriangle(mesh.grid, [&](const CurlVertex &a, const CurlVertex &b, const CurlVertex &c) {
        // Recovers the grid indices from the addresses, which works only because forEachTriangle
        // passes references into mesh.grid and not copies.
        const std::size_t corners[3] = {
            std::size_t(&a - mesh.grid.data()), std::size_t(&b - mesh.grid.data()), std::size_t(&c - mesh.grid.data())};
        if (classify(a, b, c) == CurlFace::Back) {
            for (const std::size_t i : corners) {
                mesh.back.push_back(backs[i].sheet);
                mesh.ghost.push_back(backs[i].ghost);
            }
        } else {
            for (const std::size_t i : corners)
                mesh.front.push_back(fronts[i]);
        }
    });
    return mesh;
}

// Needs the pixel ratio the mesh was built with, because merged rectangles compute their texture
// positions anew while the other triangles are copied from mesh.front.
std::vector<MeshVertex> mergedFront(const CurlMesh &mesh, double pixelRatio)
{
    const auto at = [&](int i, int j) -> const CurlVertex & { return mesh.grid[std::size_t(i * kCurlColumns + j)]; };
    const auto flatCell = [&](int i, int j) {
        return !at(i, j).curled && !at(i, j + 1).curled && !at(i + 1, j).curled && !at(i + 1, j + 1).curled;
    };
    std::vector<MeshVertex> vertices;
    vertices.reserve(mesh.front.size());
    const auto corner = [&](int i, int j) {
        const CurlVertex &v = at(i, j);
        return MeshVertex {v.position, v.flat * pixelRatio, 0xFFFFFFFF};
    };
    for (int i = 0; i < kCurlRows - 1; ++i) {
        for (int j = 0; j < kCurlColumns - 1;) {
            if (!flatCell(i, j)) {
                ++j;
                continue;
            }
            // Extends the run as far as cells stay flat. With columns 0 to 39 flat, one rectangle
            // from corner column 0 to 40 replaces 240 vertices with 6.
            int end = j;
            while (end + 1 < kCurlColumns - 1 && flatCell(i, end + 1))
                ++end;
            vertices.insert(vertices.end(),
                {corner(i, j), corner(i, end + 1), corner(i + 1, end + 1), corner(i, j), corner(i + 1, end + 1),
                    corner(i + 1, j)});
            j = end + 1;
        }
    }
    // The rest in order: each front triangle is three consecutive vertices, and a flat one has three white corners
    // that did not move; only those of flat cells were merged above.
    for (int i = 0, t = 0; i < kCurlRows - 1; ++i) {
        for (int j = 0; j < kCurlColumns - 1; ++j) {
            const std::size_t c = std::size_t(i * kCurlColumns + j);
            const bool flat = flatCell(i, j);
            for (const auto &[a, b, d] :
                {std::array {c, c + 1, c + kCurlColumns + 1}, std::array {c, c + kCurlColumns + 1, c + kCurlColumns}}) {
                if (classify(mesh.grid[a], mesh.grid[b], mesh.grid[d]) != CurlFace::Front)
                    continue;
                if (!flat)
                    vertices.insert(vertices.end(), mesh.front.begin() + 3 * t, mesh.front.begin() + 3 * t + 3);
                // Triangles of flat cells are counted too, although they are not copied: they
                // still occupy three vertices each in mesh.front, and skipping them would shift
                // every later copy.
                ++t;
            }
        }
    }
    return vertices;
}
