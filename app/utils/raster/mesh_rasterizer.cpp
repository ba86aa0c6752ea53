#include "app/utils/raster/mesh_rasterizer.h"

#include "app/utils/raster/device_image.h"
#include "app/utils/raster/pixel_ops.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

using namespace pixelOps;

// Positions are snapped to 1/256 of a pixel, so that the edge tests are exact integer arithmetic and a shared
// edge gives both its triangles the same answer.
constexpr double kSubpixel = 256.0;
// Beyond this the edge products could overflow 64 bits.
constexpr double kCoordinateLimit = 2097152.0;
// Texture coordinates are stepped as 16.16 fixed point.
constexpr double kFixedOne = 65536.0;

struct Texture {
    const QRgb *bits = nullptr;
    qsizetype stride = 0; // in pixels
    int width = 0;
    int height = 0;
};

// A texel lookup between the four nearest texels, clamped at the texture's edges. u and v are in 16.16 texels
// measured from the first texel's centre; a coordinate within 1/512 of a centre returns that texel unchanged.
inline QRgb sampleBilinear(const Texture &texture, int64_t u, int64_t v)
{
    const int64_t ur = u + 0x80;
    const int64_t vr = v + 0x80;
    const uint32_t fx = uint32_t(ur >> 8) & 0xFF;
    const uint32_t fy = uint32_t(vr >> 8) & 0xFF;
    const int64_t x = ur >> 16;
    const int64_t y = vr >> 16;
    const int x0 = int(std::clamp<int64_t>(x, 0, texture.width - 1));
    const int x1 = int(std::clamp<int64_t>(x + 1, 0, texture.width - 1));
    const QRgb *row0 = texture.bits + std::clamp<int64_t>(y, 0, texture.height - 1) * texture.stride;
    const QRgb *row1 = texture.bits + std::clamp<int64_t>(y + 1, 0, texture.height - 1) * texture.stride;
    const uint64_t top = lerpLanes(spread(row0[x0]), spread(row0[x1]), fx);
    const uint64_t bottom = lerpLanes(spread(row1[x0]), spread(row1[x1]), fx);
    return gather(lerpLanes(top, bottom, fy));
}

inline void composite(QRgb &destination, QRgb source, MeshRasterizer::Composite mode)
{
    if (mode == MeshRasterizer::Composite::Source)
        destination = source;
    else
        destination = sourceOver(source, destination);
}

// a + b·x + c·y over device pixels, for one interpolated quantity of a triangle.
struct Plane {
    double a = 0;
    double dx = 0;
    double dy = 0;

    double at(double x, double y) const { return a + dx * x + dy * y; }
};

struct Edge {
    int64_t a = 0; // the edge function's change per pixel step in x, in subpixel units
    int64_t b = 0;
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t bias = 0; // 0 on top and left edges, which own the pixels centred exactly on them

    // The edge function at a pixel centre.
    int64_t at(int64_t px, int64_t py) const { return a * (px * 256 + 128 - x0) + b * (py * 256 + 128 - y0); }
};

int64_t floorDiv(int64_t n, int64_t d) // d > 0
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

enum class SpanKind { Flat, Gouraud, TextureCopy, Texture };

struct Triangle {
    Edge edges[3];
    int top = 0;
    int bottom = -1;
    int left = 0;
    int right = -1;
    Plane u, v;
    Plane channels[4]; // premultiplied a, r, g, b
    bool uniform = false; // all three corners share one colour, `flat`
    QRgb flat = 0;
    SpanKind kind = SpanKind::Flat;
    int copyDx = 0; // texel = pixel + (copyDx, copyDy) for TextureCopy
    int copyDy = 0;
};

Plane planeThrough(const double (&x)[3], const double (&y)[3], const double (&f)[3], double area)
{
    Plane plane;
    plane.dx = ((f[1] - f[0]) * (y[2] - y[0]) - (f[2] - f[0]) * (y[1] - y[0])) / area;
    plane.dy = ((f[2] - f[0]) * (x[1] - x[0]) - (f[1] - f[0]) * (x[2] - x[0])) / area;
    plane.a = f[0] - plane.dx * x[0] - plane.dy * y[0];
    return plane;
}

bool nearInteger(double value, int &out)
{
    const double rounded = std::round(value);
    if (std::abs(value - rounded) >= 1.0 / 512 || std::abs(rounded) > 1e9)
        return false;
    out = int(rounded);
    return true;
}

// Sets up one triangle in device space; false when it covers nothing or cannot be drawn safely.
bool setUp(Triangle &t, const QPointF (&device)[3], const MeshVertex *const (&corner)[3], const QRect &clip,
    const MeshRasterizer::Paint &paint, bool textured)
{
    int64_t fx[3];
    int64_t fy[3];
    for (int i = 0; i < 3; ++i) {
        const double x = device[i].x();
        const double y = device[i].y();
        if (!(std::abs(x) < kCoordinateLimit && std::abs(y) < kCoordinateLimit))
            return false; // also NaN
        fx[i] = std::llround(x * kSubpixel);
        fy[i] = std::llround(y * kSubpixel);
    }
    int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
    if (area == 0)
        return false;
    int order[3] = {0, 1, 2};
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    for (int e = 0; e < 3; ++e) {
        const int from = order[e];
        const int to = order[(e + 1) % 3];
        Edge &edge = t.edges[e];
        edge.a = -(fy[to] - fy[from]);
        edge.b = fx[to] - fx[from];
        edge.x0 = fx[from];
        edge.y0 = fy[from];
        const bool topLeft = edge.a > 0 || (edge.a == 0 && edge.b > 0);
        edge.bias = topLeft ? 0 : 1;
    }
    const int64_t minX = std::min({fx[0], fx[1], fx[2]});
    const int64_t maxX = std::max({fx[0], fx[1], fx[2]});
    const int64_t minY = std::min({fy[0], fy[1], fy[2]});
    const int64_t maxY = std::max({fy[0], fy[1], fy[2]});
    // Pixels whose centres lie inside the bounds.
    t.left = int(std::max<int64_t>(clip.left(), -floorDiv(-(minX - 128), 256)));
    t.right = int(std::min<int64_t>(clip.right(), floorDiv(maxX - 128, 256)));
    t.top = int(std::max<int64_t>(clip.top(), -floorDiv(-(minY - 128), 256)));
    t.bottom = int(std::min<int64_t>(clip.bottom(), floorDiv(maxY - 128, 256)));
    if (t.left > t.right || t.top > t.bottom)
        return false;

    double x[3];
    double y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = double(fx[i]) / kSubpixel;
        y[i] = double(fy[i]) / kSubpixel;
    }
    const double realArea = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);

    QRgb premultiplied[3];
    for (int i = 0; i < 3; ++i)
        premultiplied[i] = qPremultiply(corner[i]->colour);
    const bool uniform = premultiplied[0] == premultiplied[1] && premultiplied[1] == premultiplied[2];
    t.uniform = uniform;
    if (uniform) {
        t.flat = premultiplied[0];
    } else {
        for (int c = 0; c < 4; ++c) {
            const int shift = 24 - 8 * c;
            const double f[3] = {double((premultiplied[0] >> shift) & 0xFF), double((premultiplied[1] >> shift) & 0xFF),
                double((premultiplied[2] >> shift) & 0xFF)};
            t.channels[c] = planeThrough(x, y, f, realArea);
        }
    }
    if (!textured) {
        t.kind = uniform ? SpanKind::Flat : SpanKind::Gouraud;
        if (uniform)
            t.flat = sourceOver(t.flat, qPremultiply(paint.colour));
        return true;
    }
    const double u[3] = {corner[0]->texture.x(), corner[1]->texture.x(), corner[2]->texture.x()};
    const double v[3] = {corner[0]->texture.y(), corner[1]->texture.y(), corner[2]->texture.y()};
    t.u = planeThrough(x, y, u, realArea);
    t.v = planeThrough(x, y, v, realArea);
    t.kind = SpanKind::Texture;
    // A triangle whose texels sit exactly under its pixels (the flat part of a page drawn at its own ratio) is a
    // copy; it gives what bilinear sampling would, without the arithmetic.
    constexpr double kUnit = 1e-7;
    if (uniform && std::abs(t.u.dx - 1) < kUnit && std::abs(t.u.dy) < kUnit && std::abs(t.v.dx) < kUnit
        && std::abs(t.v.dy - 1) < kUnit && nearInteger(t.u.a, t.copyDx) && nearInteger(t.v.a, t.copyDy))
        t.kind = SpanKind::TextureCopy;
    return true;
}

QRgb channelsAt(const int32_t (&acc)[4])
{
    const uint32_t a = uint32_t(std::clamp((acc[0] + 0x8000) >> 16, 0, 255));
    const uint32_t r = uint32_t(std::clamp((acc[1] + 0x8000) >> 16, 0, int(a)));
    const uint32_t g = uint32_t(std::clamp((acc[2] + 0x8000) >> 16, 0, int(a)));
    const uint32_t b = uint32_t(std::clamp((acc[3] + 0x8000) >> 16, 0, int(a)));
    return (a << 24) | (r << 16) | (g << 8) | b;
}

class SpanWriter {
public:
    SpanWriter(const Triangle &t, const MeshRasterizer::Paint &paint, const Texture &texture)
        : m_t(t)
        , m_texture(texture)
        , m_mode(paint.composite)
        , m_paintColour(qPremultiply(paint.colour))
        , m_paintAlpha(qAlpha(paint.colour))
    {
    }

    void write(QRgb *line, int py, int from, int to) const
    {
        switch (m_t.kind) {
        case SpanKind::Flat:
            for (int px = from; px <= to; ++px)
                composite(line[px], m_t.flat, m_mode);
            break;
        case SpanKind::Gouraud:
            gouraud(line, py, from, to);
            break;
        case SpanKind::TextureCopy:
            if (copyFits(py, from, to)) {
                copy(line, py, from, to);
                break;
            }
            [[fallthrough]];
        case SpanKind::Texture:
            textured(line, py, from, to);
            break;
        }
    }

private:
    void stepStart(int32_t (&acc)[4], int32_t (&step)[4], int py, int from) const
    {
        for (int c = 0; c < 4; ++c) {
            acc[c] = int32_t(std::lround(m_t.channels[c].at(from + 0.5, py + 0.5) * kFixedOne));
            step[c] = int32_t(std::lround(m_t.channels[c].dx * kFixedOne));
        }
    }

    void gouraud(QRgb *line, int py, int from, int to) const
    {
        int32_t acc[4];
        int32_t step[4];
        stepStart(acc, step, py, from);
        for (int px = from; px <= to; ++px) {
            QRgb colour = channelsAt(acc);
            if (qAlpha(colour) != 255)
                colour = sourceOver(colour, m_paintColour);
            composite(line[px], colour, m_mode);
            for (int c = 0; c < 4; ++c)
                acc[c] += step[c];
        }
    }

    bool copyFits(int py, int from, int to) const
    {
        const int ty = py + m_t.copyDy;
        return ty >= 0 && ty < m_texture.height && from + m_t.copyDx >= 0 && to + m_t.copyDx < m_texture.width;
    }

    void copy(QRgb *line, int py, int from, int to) const
    {
        const QRgb *source = m_texture.bits + qsizetype(py + m_t.copyDy) * m_texture.stride + m_t.copyDx;
        const QRgb tint = m_t.flat;
        const bool plain = tint == 0xFFFFFFFF && m_paintAlpha == 255;
        for (int px = from; px <= to; ++px) {
            QRgb texel = source[px];
            if (!plain)
                texel = scaled(modulate(texel, tint), m_paintAlpha);
            composite(line[px], texel, m_mode);
        }
    }

    void textured(QRgb *line, int py, int from, int to) const
    {
        const double cx = from + 0.5;
        const double cy = py + 0.5;
        // Texel centres are at half-integers: the sampler counts from the first centre.
        int64_t u = std::llround((std::clamp(m_t.u.at(cx, cy), -1e6, 1e6) - 0.5) * kFixedOne);
        int64_t v = std::llround((std::clamp(m_t.v.at(cx, cy), -1e6, 1e6) - 0.5) * kFixedOne);
        const int64_t du = std::llround(std::clamp(m_t.u.dx, -1e4, 1e4) * kFixedOne);
        const int64_t dv = std::llround(std::clamp(m_t.v.dx, -1e4, 1e4) * kFixedOne);
        const bool gouraud = !m_t.uniform;
        int32_t acc[4] = {};
        int32_t step[4] = {};
        if (gouraud)
            stepStart(acc, step, py, from);
        const bool plain = !gouraud && m_t.flat == 0xFFFFFFFF;
        for (int px = from; px <= to; ++px) {
            QRgb texel = sampleBilinear(m_texture, u, v);
            if (gouraud) {
                texel = modulate(texel, channelsAt(acc));
                for (int c = 0; c < 4; ++c)
                    acc[c] += step[c];
            } else if (!plain) {
                texel = modulate(texel, m_t.flat);
            }
            if (m_paintAlpha != 255)
                texel = scaled(texel, m_paintAlpha);
            composite(line[px], texel, m_mode);
            u += du;
            v += dv;
        }
    }

    const Triangle &m_t;
    const Texture &m_texture;
    MeshRasterizer::Composite m_mode;
    QRgb m_paintColour;
    uint32_t m_paintAlpha;
};

} // namespace

MeshRasterizer::MeshRasterizer(QImage &target, const QTransform &toDevice, const QRect &clip)
    : m_target(target)
    , m_toDevice(toDevice)
    , m_clip(clip & target.rect())
{
}

void MeshRasterizer::drawTriangles(std::span<const MeshVertex> vertices, const Paint &paint)
{
    if (m_target.format() != QImage::Format_ARGB32_Premultiplied || m_clip.isEmpty())
        return;
    const bool textured = paint.shading == Shading::Modulate;
    QImage converted;
    Texture texture;
    if (textured) {
        if (paint.texture.isNull())
            return;
        converted = paint.texture.format() == QImage::Format_ARGB32_Premultiplied
            ? paint.texture
            : paint.texture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        texture.bits = reinterpret_cast<const QRgb *>(converted.constBits());
        texture.stride = converted.bytesPerLine() / qsizetype(sizeof(QRgb));
        texture.width = converted.width();
        texture.height = converted.height();
    }
    QRgb *bits = reinterpret_cast<QRgb *>(m_target.bits());
    const qsizetype stride = m_target.bytesPerLine() / qsizetype(sizeof(QRgb));
    Triangle t;
    for (std::size_t first = 0; first + 3 <= vertices.size(); first += 3) {
        const MeshVertex *const corner[3] = {&vertices[first], &vertices[first + 1], &vertices[first + 2]};
        const QPointF device[3] = {m_toDevice.map(corner[0]->position), m_toDevice.map(corner[1]->position),
            m_toDevice.map(corner[2]->position)};
        t = Triangle();
        if (!setUp(t, device, corner, m_clip, paint, textured))
            continue;
        const SpanWriter writer(t, paint, texture);
        for (int py = t.top; py <= t.bottom; ++py) {
            int64_t from = t.left;
            int64_t to = t.right;
            for (const Edge &edge : t.edges) {
                // The edge function along the row is a·(256·px) + k; pixels with a value ≥ bias are inside.
                const int64_t k = edge.at(0, py);
                const int64_t step = edge.a * 256;
                if (step > 0)
                    from = std::max(from, -floorDiv(-(edge.bias - k), step));
                else if (step < 0)
                    to = std::min(to, floorDiv(k - edge.bias, -step));
                else if (k < edge.bias)
                    to = from - 1;
            }
            if (from <= to)
                writer.write(bits + qsizetype(py) * stride, py, int(from), int(to));
        }
    }
}

void MeshRasterizer::paint(QPainter &painter, std::span<const MeshVertex> vertices, const Paint &paint)
{
    if (vertices.size() < 3)
        return;
    Paint over = paint;
    over.composite = Composite::SourceOver;
    const QTransform toDevice = painter.deviceTransform();
    QPaintDevice *device = painter.device();
    QImage *image = device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    const bool rectangularClip = !painter.hasClipping() || toDevice.map(painter.clipRegion()).rectCount() == 1;
    const std::optional<QRect> reach = reachableDeviceRect(painter);
    if (image && rectangularClip && image->format() == QImage::Format_ARGB32_Premultiplied
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() >= 1.0) {
        MeshRasterizer(*image, toDevice, reach.value_or(image->rect())).drawTriangles(vertices, over);
        return;
    }
    // Anything else (a widget, a pixmap, a clip of many rectangles, opacity): a layer over the triangles' device
    // bounds, composited by the painter.
    double left = kCoordinateLimit;
    double top = kCoordinateLimit;
    double right = -kCoordinateLimit;
    double bottom = -kCoordinateLimit;
    for (const MeshVertex &vertex : vertices) {
        const QPointF at = toDevice.map(vertex.position);
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
            continue;
        left = std::min(left, at.x());
        top = std::min(top, at.y());
        right = std::max(right, at.x());
        bottom = std::max(bottom, at.y());
    }
    if (left > right || top > bottom)
        return;
    QRect box = QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect().adjusted(-1, -1, 1, 1)
        & QRect(-16384, -16384, 32768, 32768);
    if (reach)
        box &= *reach;
    if (box.isEmpty())
        return;
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    MeshRasterizer(layer, toDevice * QTransform::fromTranslate(-box.left(), -box.top()), layer.rect())
        .drawTriangles(vertices, over);
    drawAtDevicePixels(painter, layer, box.topLeft());
}
