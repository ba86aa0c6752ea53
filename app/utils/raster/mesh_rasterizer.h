#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <optional>
#include <span>

class QPainter;

// One corner of a mesh triangle: where it lies (in the coordinates the rasteriser is given a transform for),
// where it samples the texture (in texels), and its colour as 32-bit ARGB, not premultiplied.
struct MeshVertex {
    QPointF position;
    QPointF texture;
    QRgb colour = 0xFFFFFFFF;
};

// Draws textured, Gouraud-shaded triangles into an ARGB32-premultiplied image, which QPainter cannot: the
// page-curl mesh needs per-vertex colours over a texture. Pixels are sampled at their centres and a top-left fill
// rule decides the pixels on an edge, so triangles that share an edge cover each pixel once. Textures are sampled
// bilinearly and clamped at their edges. Triangles are drawn as they come, three vertices each; degenerate ones
// and ones reaching past 2^21 pixels are skipped.
class MeshRasterizer {
public:
    enum class Shading {
        // The vertex colours over the paint colour.
        VertexColour,
        // The texture times the vertex colours, channel by channel (the paint colour's alpha scales it).
        Modulate,
    };
    enum class Composite {
        SourceOver,
        // The target's pixels under a triangle are replaced.
        Source,
        // The separable blend modes, as a layer of the triangles would be composited with them.
        Multiply,
        Screen,
    };
    struct Paint {
        Shading shading = Shading::VertexColour;
        Composite composite = Composite::SourceOver;
        QImage texture;
        QRgb colour = 0xFFFFFFFF;
    };

    // `target` must be ARGB32-premultiplied; `toDevice` maps vertex positions to its pixels; nothing is drawn
    // outside `clip` (nor outside the image).
    MeshRasterizer(QImage &target, const QTransform &toDevice, const QRect &clip);

    void drawTriangles(std::span<const MeshVertex> vertices, const Paint &paint);

    // Draws with a painter onto whatever it paints on: straight into the ARGB32-premultiplied image it paints on
    // when its state allows, otherwise through a layer over the triangles' bounds that the painter composites with
    // the paint's mode (Source then replaces the layer's whole rectangle). `clip`, in the painter's logical
    // coordinates, limits the triangles further.
    static void paint(QPainter &painter, std::span<const MeshVertex> vertices, const Paint &paint,
        const std::optional<QRectF> &clip = std::nullopt);
    // Whether paint() draws straight into the painter's image.
    static bool drawsDirectly(QPainter &painter);

private:
    QImage &m_target;
    QTransform m_toDevice;
    QRect m_clip;
};
