#include "app/utils/raster/mesh_rasterizer.h"

#include "app/utils/raster/device_image.h"
#include "app/utils/raster/pixel_ops.h"
#include "app/utils/raster/raster_bands.h"
#include "app/utils/raster/vector_spans.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace pixelOps;
using Composite = MeshRasterizer::Composite;

// Positions are snapped to 1/256 of a pixel, so that the edge tests are exact integer arithmetic and a shared
// edge gives both its triangles the same answer.
constexpr double kSubpixel = 256.0;
// Beyond this the edge products could overflow 64 bits.
constexpr double kCoordinateLimit = 2097152.0;
// Texture coordinates and colours are stepped along a span as 16.16 fixed point.
constexpr double kFixedOne = 65536.0;

struct Texture {
    const QRgb *bits = nullptr;
    qsizetype stride = 0; // in pixels
    int width = 0;
    int height = 0;
};

// A texel between the four nearest, clamped at the texture's edges (or, unclamped, for spans known to stay
// inside). u and v are 16.16 texels from the first texel's centre; within 1/512 of a centre gives that texel.
template<bool kClamp>
Q_ALWAYS_INLINE QRgb sampleBilinear(const Texture &texture, int64_t u, int64_t v)
{
    const int64_t ur = u + 0x80;
    const int64_t vr = v + 0x80;
    const uint32_t fx = uint32_t(ur >> 8) & 0xFF;
    const uint32_t fy = uint32_t(vr >> 8) & 0xFF;
    int64_t x0 = ur >> 16;
    int64_t y0 = vr >> 16;
    int64_t x1 = x0 + 1;
    int64_t y1 = y0 + 1;
    if constexpr (kClamp) {
        x0 = std::clamp<int64_t>(x0, 0, texture.width - 1);
        x1 = std::clamp<int64_t>(x1, 0, texture.width - 1);
        y0 = std::clamp<int64_t>(y0, 0, texture.height - 1);
        y1 = std::clamp<int64_t>(y1, 0, texture.height - 1);
    }
    const QRgb *row0 = texture.bits + y0 * texture.stride;
    const QRgb *row1 = texture.bits + y1 * texture.stride;
    const uint64_t top = lerpLanes(spread(row0[x0]), spread(row0[x1]), fx);
    const uint64_t bottom = lerpLanes(spread(row1[x0]), spread(row1[x1]), fx);
    return gather(lerpLanes(top, bottom, fy));
}

template<Composite kMode>
Q_ALWAYS_INLINE void put(QRgb &destination, QRgb source)
{
    if constexpr (kMode == Composite::Source)
        destination = source;
    else if constexpr (kMode == Composite::SourceOver)
        destination = sourceOver(source, destination);
    else if constexpr (kMode == Composite::Multiply)
        destination = multiply(source, destination);
    else
        destination = screen(source, destination);
}

// What std::llround gives, without the library call: round half away from zero, exact for |value| below 2^52.
Q_ALWAYS_INLINE int64_t roundToInt64(double value)
{
    const double whole = std::trunc(value);
    const double rest = value - whole;
    return int64_t(whole) + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0);
}

constexpr vectorSpans::Blend blendOf(Composite mode)
{
    switch (mode) {
    case Composite::SourceOver:
        return vectorSpans::Blend::SourceOver;
    case Composite::Source:
        return vectorSpans::Blend::Source;
    case Composite::Multiply:
        return vectorSpans::Blend::Multiply;
    case Composite::Screen:
        break;
    }
    return vectorSpans::Blend::Screen;
}

// How the colours of a triangle vary, from the cheapest to draw to the dearest.
enum class Tint {
    White, // every corner opaque white: a texture shows unchanged
    Uniform, // one colour
    Grey, // opaque greys: one level scales the colour channels
    Alpha, // white at varying alpha (premultiplied: all four channels equal)
    Full,
};

constexpr vectorSpans::Tone toneOf(Tint tint)
{
    return tint == Tint::Uniform ? vectorSpans::Tone::Uniform
        : tint == Tint::Grey     ? vectorSpans::Tone::Grey
        : tint == Tint::Alpha    ? vectorSpans::Tone::Alpha
                                 : vectorSpans::Tone::White;
}

// a + dx·x + dy·y over device pixels, for one interpolated quantity of a triangle.
struct Plane {
    double a = 0;
    double dx = 0;
    double dy = 0;

    double at(double x, double y) const { return a + dx * x + dy * y; }
};

struct Edge {
    int64_t a = 0; // the edge function's change per pixel in x, in subpixel units
    int64_t b = 0; // and per pixel in y
    int64_t k = 0; // its value at the centre of pixel (0, 0)
    int64_t bias = 0; // 0 on top and left edges, which own the pixels centred exactly on them
};

struct Triangle {
    Edge edges[3];
    int top = 0;
    int bottom = -1;
    int left = 0;
    int right = -1;
    Plane u;
    Plane v;
    Plane channels[4]; // premultiplied a, r, g, b (Grey and Alpha use the first)
    Tint tint = Tint::White;
    QRgb flat = 0xFFFFFFFF; // the colour when uniform
    bool copy = false; // texels sit exactly under pixels, displaced by (copyDx, copyDy)
    int copyDx = 0;
    int copyDy = 0;
};

int64_t floorDiv(int64_t n, int64_t d) // d > 0
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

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
    if (!(std::abs(value - rounded) < 1.0 / 512) || std::abs(rounded) > 1e9)
        return false;
    out = int(rounded);
    return true;
}

// The premultiplied channels (a, r, g, b) of a corner's colour, scaled by the paint's alpha.
void premultipliedChannels(QRgb colour, double scale, double (&out)[4])
{
    const double alpha = qAlpha(colour) * scale;
    out[0] = alpha;
    out[1] = qRed(colour) * alpha / 255;
    out[2] = qGreen(colour) * alpha / 255;
    out[3] = qBlue(colour) * alpha / 255;
}

QRgb packChannels(const double (&c)[4])
{
    const auto channel = [](double value, double most) { return uint32_t(std::clamp(value + 0.5, 0.0, most)); };
    const uint32_t a = channel(c[0], 255);
    return (a << 24) | (channel(c[1], a) << 16) | (channel(c[2], a) << 8) | channel(c[3], a);
}

void setUpColours(Triangle &t, const MeshVertex *const (&corner)[3], const double (&x)[3], const double (&y)[3],
    double area, double paintScale)
{
    double c[3][4];
    for (int i = 0; i < 3; ++i)
        premultipliedChannels(corner[i]->colour, paintScale, c[i]);
    bool uniform = true;
    bool grey = true;
    bool alpha = true;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k)
            uniform = uniform && c[i][k] == c[0][k];
        grey = grey && c[i][0] == 255 && c[i][1] == c[i][2] && c[i][2] == c[i][3];
        alpha = alpha && c[i][0] == c[i][1] && c[i][1] == c[i][2] && c[i][2] == c[i][3];
    }
    if (uniform) {
        t.flat = packChannels(c[0]);
        t.tint = t.flat == 0xFFFFFFFF ? Tint::White : Tint::Uniform;
        return;
    }
    t.tint = grey ? Tint::Grey : alpha ? Tint::Alpha : Tint::Full;
    const int planes = t.tint == Tint::Full ? 4 : 1;
    for (int k = 0; k < planes; ++k) {
        // A grey's level is in its colour channels, a white's in its alpha.
        const int from = t.tint == Tint::Grey ? 1 : k;
        const double f[3] = {c[0][from], c[1][from], c[2][from]};
        t.channels[k] = planeThrough(x, y, f, area);
    }
}

// Sets up one triangle in device space; false when it covers nothing or cannot be drawn safely.
bool setUp(Triangle &t, const QPointF (&device)[3], const MeshVertex *const (&corner)[3], const QRect &clip,
    bool textured, double paintScale)
{
    int64_t fx[3];
    int64_t fy[3];
    for (int i = 0; i < 3; ++i) {
        const double x = device[i].x();
        const double y = device[i].y();
        if (!(std::abs(x) < kCoordinateLimit && std::abs(y) < kCoordinateLimit))
            return false; // also NaN
        fx[i] = roundToInt64(x * kSubpixel);
        fy[i] = roundToInt64(y * kSubpixel);
    }
    const int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
    if (area == 0)
        return false;
    // Corners in the order that makes the edge functions positive inside.
    const int order[3] = {0, area > 0 ? 1 : 2, area > 0 ? 2 : 1};
    for (int e = 0; e < 3; ++e) {
        const int from = order[e];
        const int to = order[(e + 1) % 3];
        Edge &edge = t.edges[e];
        const int64_t a = -(fy[to] - fy[from]);
        const int64_t b = fx[to] - fx[from];
        edge.a = a * 256;
        edge.b = b * 256;
        edge.k = a * (128 - fx[from]) + b * (128 - fy[from]);
        edge.bias = a > 0 || (a == 0 && b > 0) ? 0 : 1;
    }
    const int64_t minX = std::min({fx[0], fx[1], fx[2]});
    const int64_t maxX = std::max({fx[0], fx[1], fx[2]});
    const int64_t minY = std::min({fy[0], fy[1], fy[2]});
    const int64_t maxY = std::max({fy[0], fy[1], fy[2]});
    // Pixels whose centres lie inside the bounds.
    t.left = int(std::max<int64_t>(clip.left(), -floorDiv(128 - minX, 256)));
    t.right = int(std::min<int64_t>(clip.right(), floorDiv(maxX - 128, 256)));
    t.top = int(std::max<int64_t>(clip.top(), -floorDiv(128 - minY, 256)));
    t.bottom = int(std::min<int64_t>(clip.bottom(), floorDiv(maxY - 128, 256)));
    if (t.left > t.right || t.top > t.bottom)
        return false;

    // Colours and texture positions are interpolated over the exact corners rather than the snapped ones, so that a
    // page drawn at its own ratio maps each pixel onto a texel exactly; the snapped corners serve when the exact
    // ones are too close to a line to divide by.
    double x[3];
    double y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = device[i].x();
        y[i] = device[i].y();
    }
    double realArea = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (std::abs(realArea) < 1e-6) {
        for (int i = 0; i < 3; ++i) {
            x[i] = double(fx[i]) / kSubpixel;
            y[i] = double(fy[i]) / kSubpixel;
        }
        realArea = double(area) / (kSubpixel * kSubpixel);
    }
    setUpColours(t, corner, x, y, realArea, paintScale);
    if (!textured)
        return true;
    const double u[3] = {corner[0]->texture.x(), corner[1]->texture.x(), corner[2]->texture.x()};
    const double v[3] = {corner[0]->texture.y(), corner[1]->texture.y(), corner[2]->texture.y()};
    t.u = planeThrough(x, y, u, realArea);
    t.v = planeThrough(x, y, v, realArea);
    // A triangle whose texels sit exactly under its pixels (the flat part of a page drawn at its own ratio) is a
    // copy: what bilinear sampling would give, without the arithmetic.
    constexpr double kUnit = 1e-7;
    t.copy = t.tint == Tint::White && std::abs(t.u.dx - 1) < kUnit && std::abs(t.u.dy) < kUnit
        && std::abs(t.v.dx) < kUnit && std::abs(t.v.dy - 1) < kUnit && nearInteger(t.u.a, t.copyDx)
        && nearInteger(t.v.a, t.copyDy);
    return true;
}

// The pixels of successive rows inside a triangle: those whose edge functions all reach their bias. Where each
// row crosses an edge is stepped exactly, as a quotient and a remainder (one division per edge and triangle).
class RowSpans {
public:
    // Starts at row `first`, at or below the triangle's top.
    RowSpans(const Triangle &t, int first)
        : m_t(&t)
    {
        for (int e = 0; e < 3; ++e) {
            const Edge &edge = t.edges[e];
            Crossing &c = m_crossing[e];
            if (edge.a == 0)
                continue;
            // With m = k − bias (growing by b a row): for a > 0 the first inside px is ⌈−m / a⌉ = −⌊m / a⌋, for
            // a < 0 the last is ⌊m / −a⌋. Both are the floor of m over |a|.
            c.divisor = edge.a > 0 ? edge.a : -edge.a;
            const int64_t m = edge.k + edge.b * first - edge.bias;
            c.quotient = floorDiv(m, c.divisor);
            c.remainder = m - c.quotient * c.divisor;
            c.stepQuotient = floorDiv(edge.b, c.divisor);
            c.stepRemainder = edge.b - c.stepQuotient * c.divisor;
        }
    }

    const Triangle &triangle() const { return *m_t; }

    // The span of row `py`; called for each row from the triangle's top down.
    bool next(int py, int &from, int &to)
    {
        const Triangle &t = *m_t;
        int64_t lo = t.left;
        int64_t hi = t.right;
        bool inside = true;
        for (int e = 0; e < 3; ++e) {
            const Edge &edge = t.edges[e];
            Crossing &c = m_crossing[e];
            if (edge.a > 0) {
                lo = std::max(lo, -c.quotient);
            } else if (edge.a < 0) {
                hi = std::min(hi, c.quotient);
            } else if (edge.k + edge.b * py < edge.bias) {
                inside = false;
            }
            c.advance();
        }
        if (!inside || lo > hi)
            return false;
        from = int(lo);
        to = int(hi);
        return true;
    }

private:
    // ⌊value / divisor⌋ of a value that grows by a fixed step each row.
    struct Crossing {
        int64_t divisor = 1;
        int64_t quotient = 0;
        int64_t remainder = 0;
        int64_t stepQuotient = 0;
        int64_t stepRemainder = 0;

        void advance()
        {
            quotient += stepQuotient;
            remainder += stepRemainder;
            if (remainder >= divisor) {
                remainder -= divisor;
                ++quotient;
            }
        }
    };

    const Triangle *m_t;
    Crossing m_crossing[3];
};

// A quantity stepped along a span in 16.16 fixed point.
struct Stepper {
    int64_t value = 0;
    int64_t step = 0;

    Stepper() = default;
    Stepper(const Plane &plane, int px, int py)
        : value(roundToInt64(std::clamp(plane.at(px + 0.5, py + 0.5), -256.0, 512.0) * kFixedOne))
        , step(roundToInt64(std::clamp(plane.dx, -65536.0, 65536.0) * kFixedOne))
    {
    }
    Q_ALWAYS_INLINE uint32_t next(uint32_t most)
    {
        const int64_t level = (value + 0x8000) >> 16;
        value += step;
        return uint32_t(std::clamp<int64_t>(level, 0, most));
    }
};

// The colour of a pixel of a Gouraud-shaded span, premultiplied; the stepper holds one plane per channel used.
template<Tint kTint>
Q_ALWAYS_INLINE QRgb nextColour(Stepper (&s)[4])
{
    if constexpr (kTint == Tint::Grey) {
        const uint32_t g = s[0].next(255);
        return 0xFF000000u | (g << 16) | (g << 8) | g;
    } else if constexpr (kTint == Tint::Alpha) {
        const uint32_t a = s[0].next(255);
        return (a << 24) | (a << 16) | (a << 8) | a;
    } else {
        const uint32_t a = s[0].next(255);
        return (a << 24) | (s[1].next(a) << 16) | (s[2].next(a) << 8) | s[3].next(a);
    }
}

template<Tint kTint>
void startSteppers(Stepper (&s)[4], const Triangle &t, int from, int py)
{
    constexpr int planes = kTint == Tint::Full ? 4 : kTint == Tint::Grey || kTint == Tint::Alpha ? 1 : 0;
    for (int k = 0; k < planes; ++k)
        s[k] = Stepper(t.channels[k], from, py);
}

template<Composite kMode, Tint kTint>
void shadedSpan(QRgb *line, const Triangle &t, QRgb paintColour, int py, int from, int to)
{
    Stepper s[4];
    startSteppers<kTint>(s, t, from, py);
    int px = from;
    if (vectorSpans::enabled()) {
        // A grey is an opaque colour with three equal channels, a white at some alpha four equal channels.
        vectorSpans::Colour colour;
        for (int k = 0; k < 4; ++k) {
            const Stepper &stepper = kTint == Tint::Full ? s[k] : s[0];
            colour.channels[k] = {stepper.value, stepper.step};
        }
        if constexpr (kTint == Tint::Grey)
            colour.channels[0] = {int64_t(255) << 16, 0};
        px = vectorSpans::shaded(blendOf(kMode), line, from, to, colour, paintColour);
        s[0].value = colour.channels[kTint == Tint::Grey ? 1 : 0].value;
        for (int k = 1; k < 4; ++k)
            s[k].value = colour.channels[k].value;
    }
    for (; px <= to; ++px) {
        QRgb colour = nextColour<kTint>(s);
        if ((colour >> 24) != 255)
            colour = sourceOver(colour, paintColour);
        put<kMode>(line[px], colour);
    }
}

template<Composite kMode>
void colourSpan(QRgb *line, const Triangle &t, QRgb paintColour, int py, int from, int to)
{
    switch (t.tint) {
    case Tint::White:
    case Tint::Uniform: {
        const QRgb colour = sourceOver(t.flat, paintColour);
        for (int px = from; px <= to; ++px)
            put<kMode>(line[px], colour);
        return;
    }
    case Tint::Grey:
        return shadedSpan<kMode, Tint::Grey>(line, t, paintColour, py, from, to);
    case Tint::Alpha:
        return shadedSpan<kMode, Tint::Alpha>(line, t, paintColour, py, from, to);
    case Tint::Full:
        return shadedSpan<kMode, Tint::Full>(line, t, paintColour, py, from, to);
    }
}

template<Composite kMode>
void copySpan(QRgb *line, const Triangle &t, const Texture &texture, int py, int from, int to)
{
    const QRgb *source = texture.bits + qsizetype(py + t.copyDy) * texture.stride + t.copyDx;
    if constexpr (kMode == Composite::SourceOver || kMode == Composite::Source) {
        // An opaque span (all of a page, as a rule) is copied whole.
        QRgb alpha = 0xFF000000u;
        for (int px = from; px <= to; ++px)
            alpha &= source[px];
        if (kMode == Composite::Source || alpha >= 0xFF000000u) {
            std::memcpy(line + from, source + from, std::size_t(to - from + 1) * sizeof(QRgb));
            return;
        }
    }
    for (int px = from; px <= to; ++px)
        put<kMode>(line[px], source[px]);
}

template<Composite kMode, Tint kTint, bool kClamp>
void textureSpan(QRgb *line, const Triangle &t, const Texture &texture, int py, int from, int to)
{
    const double cx = from + 0.5;
    const double cy = py + 0.5;
    // Texel centres are at half-integers: the sampler counts from the first centre.
    int64_t u = roundToInt64((std::clamp(t.u.at(cx, cy), -1e6, 1e6) - 0.5) * kFixedOne);
    int64_t v = roundToInt64((std::clamp(t.v.at(cx, cy), -1e6, 1e6) - 0.5) * kFixedOne);
    const int64_t du = roundToInt64(std::clamp(t.u.dx, -1e4, 1e4) * kFixedOne);
    const int64_t dv = roundToInt64(std::clamp(t.v.dx, -1e4, 1e4) * kFixedOne);
    Stepper s[4];
    startSteppers<kTint>(s, t, from, py);
    const auto pixel = [&](int px) {
        QRgb texel = sampleBilinear<kClamp>(texture, u, v);
        if constexpr (kTint == Tint::Uniform)
            texel = modulate(texel, t.flat);
        else if constexpr (kTint == Tint::Grey)
            texel = (texel & 0xFF000000u) | (scaled(texel, s[0].next(255)) & 0x00FFFFFFu);
        else if constexpr (kTint == Tint::Alpha)
            texel = scaled(texel, s[0].next(255));
        else if constexpr (kTint == Tint::Full)
            texel = modulate(texel, nextColour<Tint::Full>(s));
        put<kMode>(line[px], texel);
        u += du;
        v += dv;
    };
    int px = from;
    if constexpr (kTint != Tint::Full) {
        if (vectorSpans::enabled()) {
            // Four pixels at a time where their samples need no clamping; one at a time where they do.
            vectorSpans::Sampler sampler {texture.bits, texture.stride, texture.width, texture.height, u, v, du, dv};
            vectorSpans::Level level {s[0].value, s[0].step};
            while (px <= to) {
                px = vectorSpans::textured(blendOf(kMode), toneOf(kTint), line, px, to, sampler, level, t.flat);
                u = sampler.u;
                v = sampler.v;
                s[0].value = level.value;
                for (const int end = std::min(to, px + 3); px <= end; ++px)
                    pixel(px);
                sampler.u = u;
                sampler.v = v;
                level.value = s[0].value;
            }
            return;
        }
    }
    for (; px <= to; ++px)
        pixel(px);
}

// Whether the sampler's four texels stay inside the texture over the whole span, so it need not clamp.
bool spanInsideTexture(const Triangle &t, const Texture &texture, int py, int from, int to)
{
    const double cy = py + 0.5;
    const double limitU = texture.width - 1.0 - 1.0 / 256;
    const double limitV = texture.height - 1.0 - 1.0 / 256;
    for (const int px : {from, to}) {
        const double u = t.u.at(px + 0.5, cy) - 0.5;
        const double v = t.v.at(px + 0.5, cy) - 0.5;
        if (!(u >= 0 && u < limitU && v >= 0 && v < limitV))
            return false;
    }
    return true;
}

template<Composite kMode, Tint kTint>
void textureSpanChoosingClamp(QRgb *line, const Triangle &t, const Texture &texture, int py, int from, int to)
{
    if (spanInsideTexture(t, texture, py, from, to))
        textureSpan<kMode, kTint, false>(line, t, texture, py, from, to);
    else
        textureSpan<kMode, kTint, true>(line, t, texture, py, from, to);
}

template<Composite kMode>
void texturedSpan(QRgb *line, const Triangle &t, const Texture &texture, int py, int from, int to)
{
    if (t.copy && py + t.copyDy >= 0 && py + t.copyDy < texture.height && from + t.copyDx >= 0
        && to + t.copyDx < texture.width) {
        copySpan<kMode>(line, t, texture, py, from, to);
        return;
    }
    switch (t.tint) {
    case Tint::White:
        return textureSpanChoosingClamp<kMode, Tint::White>(line, t, texture, py, from, to);
    case Tint::Uniform:
        return textureSpanChoosingClamp<kMode, Tint::Uniform>(line, t, texture, py, from, to);
    case Tint::Grey:
        return textureSpanChoosingClamp<kMode, Tint::Grey>(line, t, texture, py, from, to);
    case Tint::Alpha:
        return textureSpanChoosingClamp<kMode, Tint::Alpha>(line, t, texture, py, from, to);
    case Tint::Full:
        return textureSpanChoosingClamp<kMode, Tint::Full>(line, t, texture, py, from, to);
    }
}

// Draws the rows from `first` to `last` of the triangles (indices by top row): each row's spans in the triangles'
// own order, so that a pixel that several triangles cover still sees them in their order, and the target and the
// texture are read in the order they lie in memory.
template<Composite kMode>
void drawRows(QRgb *bits, qsizetype stride, const std::vector<Triangle> &triangles, const std::vector<uint32_t> &byTop,
    int first, int last, QRgb paintColour, const Texture *texture)
{
    std::vector<std::pair<uint32_t, RowSpans>> active;
    // Triangles that began above the band join at its first row, in their order.
    std::size_t waiting = 0;
    for (; waiting < byTop.size() && triangles[byTop[waiting]].top < first; ++waiting) {
        const Triangle &t = triangles[byTop[waiting]];
        if (t.bottom >= first)
            active.emplace_back(byTop[waiting], RowSpans(t, first));
    }
    std::sort(active.begin(), active.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    int py = first;
    while (py <= last && (waiting < byTop.size() || !active.empty())) {
        if (active.empty())
            py = std::max(py, triangles[byTop[waiting]].top);
        if (py > last)
            break;
        const std::size_t before = active.size();
        for (; waiting < byTop.size() && triangles[byTop[waiting]].top == py; ++waiting)
            active.emplace_back(byTop[waiting], RowSpans(triangles[byTop[waiting]], py));
        if (active.size() != before) {
            const auto byIndex = [](const auto &a, const auto &b) { return a.first < b.first; };
            std::sort(active.begin() + qsizetype(before), active.end(), byIndex);
            std::inplace_merge(active.begin(), active.begin() + qsizetype(before), active.end(), byIndex);
        }
        QRgb *line = bits + qsizetype(py) * stride;
        for (auto &[index, spans] : active) {
            int from = 0;
            int to = -1;
            if (!spans.next(py, from, to))
                continue;
            if (texture)
                texturedSpan<kMode>(line, spans.triangle(), *texture, py, from, to);
            else
                colourSpan<kMode>(line, spans.triangle(), paintColour, py, from, to);
        }
        std::erase_if(active, [&](const auto &entry) { return entry.second.triangle().bottom <= py; });
        ++py;
    }
}

// Triangles are set up first and then drawn in bands of rows. A large mesh's bands are shared with the band
// threads: rows are independent, so each pixel gets the same value whichever thread draws it.
template<Composite kMode>
void drawAll(QImage &target, const QTransform &toDevice, const QRect &clip, std::span<const MeshVertex> vertices,
    const MeshRasterizer::Paint &paint, const Texture *texture)
{
    // In Modulate the paint colour's alpha scales the result; in VertexColour the paint colour lies beneath.
    const double paintScale = texture ? qAlpha(paint.colour) / 255.0 : 1.0;
    const QRgb paintColour = qPremultiply(paint.colour);
    std::vector<Triangle> triangles;
    triangles.reserve(vertices.size() / 3);
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
    qint64 area = 0;
    for (std::size_t at = 0; at + 3 <= vertices.size(); at += 3) {
        const MeshVertex *const corner[3] = {&vertices[at], &vertices[at + 1], &vertices[at + 2]};
        const QPointF device[3]
            = {toDevice.map(corner[0]->position), toDevice.map(corner[1]->position), toDevice.map(corner[2]->position)};
        Triangle t;
        if (!setUp(t, device, corner, clip, texture != nullptr, paintScale))
            continue;
        first = std::min(first, t.top);
        last = std::max(last, t.bottom);
        area += qint64(t.right - t.left + 1) * (t.bottom - t.top + 1);
        triangles.push_back(t);
    }
    if (triangles.empty())
        return;
    // Indices by top row, keeping the triangles' order within a row.
    std::vector<uint32_t> byTop(triangles.size());
    for (uint32_t i = 0; i < byTop.size(); ++i)
        byTop[i] = i;
    std::stable_sort(
        byTop.begin(), byTop.end(), [&](uint32_t a, uint32_t b) { return triangles[a].top < triangles[b].top; });

    QRgb *bits = reinterpret_cast<QRgb *>(target.bits());
    const qsizetype stride = target.bytesPerLine() / qsizetype(sizeof(QRgb));
    rasterBands::run(first, last, area,
        [&](int from, int to) { drawRows<kMode>(bits, stride, triangles, byTop, from, to, paintColour, texture); });
}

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
    QImage converted;
    Texture texture;
    if (paint.shading == Shading::Modulate) {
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
    const Texture *sampled = paint.shading == Shading::Modulate ? &texture : nullptr;
    switch (paint.composite) {
    case Composite::SourceOver:
        return drawAll<Composite::SourceOver>(m_target, m_toDevice, m_clip, vertices, paint, sampled);
    case Composite::Source:
        return drawAll<Composite::Source>(m_target, m_toDevice, m_clip, vertices, paint, sampled);
    case Composite::Multiply:
        return drawAll<Composite::Multiply>(m_target, m_toDevice, m_clip, vertices, paint, sampled);
    case Composite::Screen:
        return drawAll<Composite::Screen>(m_target, m_toDevice, m_clip, vertices, paint, sampled);
    }
}

bool MeshRasterizer::drawsDirectly(QPainter &painter)
{
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const bool rectangularClip
        = !painter.hasClipping() || painter.deviceTransform().map(painter.clipRegion()).rectCount() == 1;
    return rectangularClip && static_cast<QImage *>(device)->format() == QImage::Format_ARGB32_Premultiplied
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() >= 1.0;
}

void MeshRasterizer::paint(
    QPainter &painter, std::span<const MeshVertex> vertices, const Paint &paint, const std::optional<QRectF> &clip)
{
    if (vertices.size() < 3)
        return;
    const QTransform toDevice = painter.deviceTransform();
    std::optional<QRect> reach = reachableDeviceRect(painter);
    if (clip) {
        const QRect limit = toDevice.mapRect(*clip).toAlignedRect();
        reach = reach ? *reach & limit : limit;
    }
    if (drawsDirectly(painter)) {
        QImage &image = *static_cast<QImage *>(painter.device());
        MeshRasterizer(image, toDevice, reach.value_or(image.rect())).drawTriangles(vertices, paint);
        return;
    }
    // Anything else (a widget, a pixmap, a clip of many rectangles, opacity): a layer over the triangles' device
    // bounds, which the painter composites with the paint's mode.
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
    Paint inLayer = paint;
    inLayer.composite = paint.composite == Composite::Source ? Composite::Source : Composite::SourceOver;
    MeshRasterizer(layer, toDevice * QTransform::fromTranslate(-box.left(), -box.top()), layer.rect())
        .drawTriangles(vertices, inLayer);
    painter.save();
    switch (paint.composite) {
    case Composite::SourceOver:
        break;
    case Composite::Source:
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        break;
    case Composite::Multiply:
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        break;
    case Composite::Screen:
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        break;
    }
    drawAtDevicePixels(painter, layer, box.topLeft());
    painter.restore();
}
