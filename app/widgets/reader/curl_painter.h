#pragma once

#include <QImage>
#include <QRgb>
#include <QSizeF>

class QPainter;
struct CurlBand;
struct CurlFrame;
struct CurlMesh;
struct CurlStroke;

// Paints one page as a sheet of paper being turned: the flat part stays, the part beyond the fold wraps around a
// cylinder and, past half a turn, lies face down over the page showing its back. The page's picture is deformed
// with a triangle mesh and shaded per vertex; shadows and highlights make it read as paper. Whatever it leaves
// unpainted shows the page beneath. Built afresh for every frame; nothing is kept between paints. UI thread.
class CurlPainter {
public:
    struct Inputs {
        // The page that curls, captured at `pixelRatio`.
        QImage front;
        // The page seen faintly through the back of the sheet, mapped by its own pixel size; may be null.
        QImage back;
        // 0 a flat page, 2 a page turned fully away; clamped to [0, 2].
        double progress = 0;
        // The tilt of the fold line, in radians.
        double angle = 0;
        // The page curls from its left edge.
        bool rightToLeft = false;
        QRgb paper = 0xFFFFFFFF;
        QRgb shadow = 0x29000000;
        double pixelRatio = 1;
    };

    explicit CurlPainter(Inputs inputs);

    const Inputs &inputs() const { return m_inputs; }
    // Paints into the rectangle (0, 0) to `size`, in the painter's logical coordinates.
    void paint(QPainter &painter, QSizeF size) const;
    // Any input differs: either image by identity, the others by value.
    bool shouldRepaint(const CurlPainter &previous) const;

private:
    void paintCastShadow(QPainter &painter, const CurlFrame &frame) const;
    void paintCylinderFrontHighlight(QPainter &painter, const CurlFrame &frame) const;
    void paintFlipEdgeShadow(QPainter &painter, const CurlFrame &frame) const;
    void paintBackGhost(QPainter &painter, const CurlFrame &frame, const CurlMesh &mesh) const;
    void paintFlipCutEdge(QPainter &painter, const CurlFrame &frame) const;
    void paintCreaseShade(QPainter &painter, const CurlFrame &frame) const;
    void paintThicknessEdge(QPainter &painter, const CurlFrame &frame) const;
    static void fillBand(QPainter &painter, const CurlBand &band);
    static void strokeLine(QPainter &painter, const CurlStroke &stroke);

    Inputs m_inputs;
};
