#pragma once

#include <QRgb>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>

// Arithmetic on premultiplied 32-bit ARGB pixels, shared by the rasteriser and the blur. Results are rounded, so
// that multiplying by 255 or compositing an opaque pixel gives the input back exactly.
namespace pixelOps {

// a × b / 255, rounded, for 8-bit a and b.
Q_ALWAYS_INLINE uint32_t mul255(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// The four channels spread over 16-bit lanes (b, r, g, a from the low end), so that one 64-bit multiply scales
// them all without carries between channels.
Q_ALWAYS_INLINE uint64_t spread(QRgb p)
{
    return (p & 0x00FF00FFu) | (uint64_t((p >> 8) & 0x00FF00FFu) << 32);
}

Q_ALWAYS_INLINE QRgb gather(uint64_t lanes)
{
    return QRgb(lanes & 0x00FF00FFu) | (QRgb((lanes >> 32) & 0x00FF00FFu) << 8);
}

inline constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;
inline constexpr uint64_t kLaneHalf = 0x0080008000800080ull;

// a + (b - a) × f / 256 in every lane, rounded; f in 0..256.
Q_ALWAYS_INLINE uint64_t lerpLanes(uint64_t a, uint64_t b, uint32_t f)
{
    return ((a * (256 - f) + b * f + kLaneHalf) >> 8) & kLaneMask;
}

// Every channel of p times f / 255, rounded.
Q_ALWAYS_INLINE QRgb scaled(QRgb p, uint32_t f)
{
    const uint64_t t = spread(p) * f + kLaneHalf;
    return gather(((t + ((t >> 8) & kLaneMask)) >> 8) & kLaneMask);
}

// s over d.
Q_ALWAYS_INLINE QRgb sourceOver(QRgb s, QRgb d)
{
    const uint32_t alpha = s >> 24;
    if (alpha == 255)
        return s;
    if (alpha == 0)
        return d;
    return s + scaled(d, 255 - alpha);
}

// The separable blend modes on premultiplied pixels, channel by channel (alpha included):
// multiply: s·d + s·(1 − da) + d·(1 − sa); screen: s + d − s·d.
Q_ALWAYS_INLINE QRgb multiply(QRgb s, QRgb d)
{
    const uint32_t sa = s >> 24;
    const uint32_t da = d >> 24;
    const auto channel = [&](int shift) {
        const uint32_t sc = (s >> shift) & 0xFF;
        const uint32_t dc = (d >> shift) & 0xFF;
        return std::min<uint32_t>(255, (sc * (255 + dc - da) + dc * (255 - sa) + 127) / 255) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

Q_ALWAYS_INLINE QRgb screen(QRgb s, QRgb d)
{
    const auto channel = [&](int shift) {
        const uint32_t sc = (s >> shift) & 0xFF;
        const uint32_t dc = (d >> shift) & 0xFF;
        return (sc + dc - mul255(sc, dc)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

// p times c, channel by channel.
Q_ALWAYS_INLINE QRgb modulate(QRgb p, QRgb c)
{
    return (mul255(p >> 24, c >> 24) << 24) | (mul255((p >> 16) & 0xFF, (c >> 16) & 0xFF) << 16)
        | (mul255((p >> 8) & 0xFF, (c >> 8) & 0xFF) << 8) | mul255(p & 0xFF, c & 0xFF);
}

} // namespace pixelOps
