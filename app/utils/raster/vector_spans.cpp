#include "app/utils/raster/vector_spans.h"

// The lane helpers return vectors wider than SSE2's registers; they are always inlined, so no call passes one.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace vectorSpans {

namespace {

// Four pixels, a channel per 16-bit lane in memory order (b, g, r, a). With AVX2 one register, with SSE2 two.
using U16 = uint16_t __attribute__((vector_size(32)));
using U8 = uint8_t __attribute__((vector_size(16)));
using I32 = int32_t __attribute__((vector_size(64)));
using U32 = uint32_t __attribute__((vector_size(16)));
using U64 = uint64_t __attribute__((vector_size(16)));

// Lanes picked from a and b by constant indices: GCC takes them as a vector, clang as arguments.
#if defined(__clang__)
#define LANES_OF(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define LANES_OF(a, b, ...) __builtin_shuffle(a, b, decltype(a) {__VA_ARGS__})
#endif

std::atomic<bool> turnedOn {true};
std::atomic<bool> avx2Allowed {true};

Q_ALWAYS_INLINE U16 load(const QRgb *pixels)
{
    U8 bytes;
    std::memcpy(&bytes, pixels, sizeof bytes);
    return __builtin_convertvector(bytes, U16);
}

// Built in registers: a pixel stored and loaded back as part of a wider load would stall the load.
Q_ALWAYS_INLINE U16 widen(U32 pixels)
{
    return __builtin_convertvector(reinterpret_cast<U8>(pixels), U16);
}

Q_ALWAYS_INLINE uint64_t loadPair(const QRgb *pixels)
{
    uint64_t pair;
    std::memcpy(&pair, pixels, sizeof pair);
    return pair;
}

Q_ALWAYS_INLINE void store(QRgb *pixels, U16 lanes)
{
    const U8 bytes = __builtin_convertvector(lanes, U8);
    std::memcpy(pixels, &bytes, sizeof bytes);
}

// Each pixel's alpha in all four of its lanes.
Q_ALWAYS_INLINE U16 alphas(U16 lanes)
{
    return LANES_OF(lanes, lanes, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

// pixelOps::lerpLanes: a + (b - a) × f / 256, rounded; f in 0..255 (no lane passes 16 bits).
Q_ALWAYS_INLINE U16 lerp(U16 a, U16 b, U16 f)
{
    return (a * (256 - f) + b * f + 128) >> 8;
}

// pixelOps::mul255, lane by lane: a × b / 255, rounded, for 8-bit a and b.
Q_ALWAYS_INLINE U16 mul255(U16 a, U16 b)
{
    const U16 t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

template<Blend kBlend>
Q_ALWAYS_INLINE U16 blend(U16 s, U16 d)
{
    if constexpr (kBlend == Blend::Source) {
        return s;
    } else if constexpr (kBlend == Blend::SourceOver) {
        // 255 − alpha of 0 leaves s, of 255 gives s + d (s is then 0): pixelOps::sourceOver's shortcuts agree.
        return s + mul255(d, 255 - alphas(s));
    } else if constexpr (kBlend == Blend::Multiply) {
        // s·(255 + dc − da) + d·(255 − sa) + 127 stays below 65153 for premultiplied pixels; the division by 255
        // is exact below 65535.
        const U16 x = s * (255 + d - alphas(d)) + d * (255 - alphas(s)) + 127;
        return (x + 1 + (x >> 8)) >> 8;
    } else {
        return s + d - mul255(s, d);
    }
}

Q_ALWAYS_INLINE uint32_t readLevel(Level &level, uint32_t most)
{
    const int64_t value = (level.value + 0x8000) >> 16;
    level.value += level.step;
    return uint32_t(std::clamp<int64_t>(value, 0, most));
}

template<Blend kBlend, Tone kTone>
Q_ALWAYS_INLINE int texturedBody(QRgb *line, int from, int to, Sampler &s, Level &level, QRgb flat)
{
    const U16 flatLanes = widen(U32 {flat, flat, flat, flat});
    int px = from;
    for (; px + 3 <= to; px += 4) {
        uint64_t top[4];
        uint64_t bottom[4];
        uint32_t fx[4];
        uint32_t fy[4];
        int64_t u = s.u;
        int64_t v = s.v;
        bool inside = true;
        for (int k = 0; k < 4; ++k) {
            const int64_t ur = u + 0x80;
            const int64_t vr = v + 0x80;
            const int64_t x0 = ur >> 16;
            const int64_t y0 = vr >> 16;
            if (!(x0 >= 0 && x0 + 1 < s.width && y0 >= 0 && y0 + 1 < s.height)) {
                inside = false;
                break;
            }
            // The two texels of a row lie side by side.
            const QRgb *row0 = s.bits + y0 * s.stride + x0;
            top[k] = loadPair(row0);
            bottom[k] = loadPair(row0 + s.stride);
            fx[k] = (uint32_t(ur >> 8) & 0xFF) * 0x01010101u;
            fy[k] = (uint32_t(vr >> 8) & 0xFF) * 0x01010101u;
            u += s.du;
            v += s.dv;
        }
        if (!inside)
            break;
        // Pairs (left, right) of pixels 0 and 1, and of 2 and 3, split into the four lefts and the four rights.
        const U32 top01 = reinterpret_cast<U32>(U64 {top[0], top[1]});
        const U32 top23 = reinterpret_cast<U32>(U64 {top[2], top[3]});
        const U32 bottom01 = reinterpret_cast<U32>(U64 {bottom[0], bottom[1]});
        const U32 bottom23 = reinterpret_cast<U32>(U64 {bottom[2], bottom[3]});
        const U16 horizontal = widen(U32 {fx[0], fx[1], fx[2], fx[3]});
        const U16 upper
            = lerp(widen(LANES_OF(top01, top23, 0, 2, 4, 6)), widen(LANES_OF(top01, top23, 1, 3, 5, 7)), horizontal);
        const U16 lower = lerp(widen(LANES_OF(bottom01, bottom23, 0, 2, 4, 6)),
            widen(LANES_OF(bottom01, bottom23, 1, 3, 5, 7)), horizontal);
        U16 texel = lerp(upper, lower, widen(U32 {fy[0], fy[1], fy[2], fy[3]}));
        if constexpr (kTone == Tone::Uniform) {
            texel = mul255(texel, flatLanes);
        } else if constexpr (kTone == Tone::Grey || kTone == Tone::Alpha) {
            constexpr uint32_t kSpread = kTone == Tone::Grey ? 0x00010101u : 0x01010101u;
            constexpr uint32_t kOpaque = kTone == Tone::Grey ? 0xFF000000u : 0;
            const uint32_t l0 = readLevel(level, 255) * kSpread | kOpaque;
            const uint32_t l1 = readLevel(level, 255) * kSpread | kOpaque;
            const uint32_t l2 = readLevel(level, 255) * kSpread | kOpaque;
            const uint32_t l3 = readLevel(level, 255) * kSpread | kOpaque;
            texel = mul255(texel, widen(U32 {l0, l1, l2, l3}));
        }
        store(line + px, blend<kBlend>(texel, load(line + px)));
        s.u = u;
        s.v = v;
    }
    return px;
}

template<Blend kBlend>
Q_ALWAYS_INLINE int shadedBody(QRgb *line, int from, int to, Colour &colour, QRgb paint)
{
    if (to - from < 3)
        return from;
    // The levels of the whole span in 32 bits, or the scalar loop draws it.
    const int64_t reach = int64_t(to - from + 4);
    for (const Level &channel : colour.channels) {
        const int64_t most = std::max(std::abs(channel.value), std::abs(channel.value + channel.step * reach));
        if (std::abs(channel.step) > (int64_t(1) << 26) || most > (int64_t(1) << 30))
            return from;
    }
    // Lanes in memory order: b, g, r, a for each of four pixels.
    constexpr int kChannelOfLane[4] = {3, 2, 1, 0};
    I32 value;
    I32 step;
    for (int k = 0; k < 4; ++k) {
        for (int lane = 0; lane < 4; ++lane) {
            const Level &channel = colour.channels[kChannelOfLane[lane]];
            value[4 * k + lane] = int32_t(channel.value + channel.step * k);
            step[4 * k + lane] = int32_t(channel.step * 4);
        }
    }
    const U16 paintLanes = widen(U32 {paint, paint, paint, paint});
    const I32 zero = {};
    int px = from;
    for (; px + 3 <= to; px += 4) {
        I32 level = (value + 0x8000) >> 16;
        level = level < zero ? zero : level;
        I32 alpha = LANES_OF(level, level, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        alpha = alpha > 255 ? I32 {} + 255 : alpha;
        level = level > alpha ? alpha : level;
        const U16 shade = __builtin_convertvector(level, U16);
        // pixelOps::sourceOver onto the paint colour where the shade is not opaque: an opaque one adds nothing.
        const U16 over = shade + mul255(paintLanes, 255 - alphas(shade));
        store(line + px, blend<kBlend>(over, load(line + px)));
        value += step;
    }
    const int64_t drawn = px - from;
    for (Level &channel : colour.channels)
        channel.value += channel.step * drawn;
    return px;
}

template<Blend kBlend, Tone kTone>
int texturedSse2(QRgb *line, int from, int to, Sampler &s, Level &level, QRgb flat)
{
    return texturedBody<kBlend, kTone>(line, from, to, s, level, flat);
}

template<Blend kBlend, Tone kTone>
[[gnu::target("avx2")]] int texturedAvx2(QRgb *line, int from, int to, Sampler &s, Level &level, QRgb flat)
{
    return texturedBody<kBlend, kTone>(line, from, to, s, level, flat);
}

template<Blend kBlend>
int shadedSse2(QRgb *line, int from, int to, Colour &colour, QRgb paint)
{
    return shadedBody<kBlend>(line, from, to, colour, paint);
}

template<Blend kBlend>
[[gnu::target("avx2")]] int shadedAvx2(QRgb *line, int from, int to, Colour &colour, QRgb paint)
{
    return shadedBody<kBlend>(line, from, to, colour, paint);
}

bool processorHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

using TexturedLoop = int (*)(QRgb *, int, int, Sampler &, Level &, QRgb);
using ShadedLoop = int (*)(QRgb *, int, int, Colour &, QRgb);

template<Blend kBlend, Tone kTone>
TexturedLoop texturedLoop(bool avx2)
{
    return avx2 ? &texturedAvx2<kBlend, kTone> : &texturedSse2<kBlend, kTone>;
}

template<Blend kBlend>
TexturedLoop texturedLoop(Tone tone, bool avx2)
{
    switch (tone) {
    case Tone::White:
        return texturedLoop<kBlend, Tone::White>(avx2);
    case Tone::Uniform:
        return texturedLoop<kBlend, Tone::Uniform>(avx2);
    case Tone::Grey:
        return texturedLoop<kBlend, Tone::Grey>(avx2);
    case Tone::Alpha:
        break;
    }
    return texturedLoop<kBlend, Tone::Alpha>(avx2);
}

// The loops by blend and tone, for one instruction set.
struct Table {
    TexturedLoop textured[4][4];
    ShadedLoop shaded[4];

    explicit Table(bool avx2)
    {
        for (int tone = 0; tone < 4; ++tone) {
            textured[int(Blend::SourceOver)][tone] = texturedLoop<Blend::SourceOver>(Tone(tone), avx2);
            textured[int(Blend::Source)][tone] = texturedLoop<Blend::Source>(Tone(tone), avx2);
            textured[int(Blend::Multiply)][tone] = texturedLoop<Blend::Multiply>(Tone(tone), avx2);
            textured[int(Blend::Screen)][tone] = texturedLoop<Blend::Screen>(Tone(tone), avx2);
        }
        shaded[int(Blend::SourceOver)] = avx2 ? &shadedAvx2<Blend::SourceOver> : &shadedSse2<Blend::SourceOver>;
        shaded[int(Blend::Source)] = avx2 ? &shadedAvx2<Blend::Source> : &shadedSse2<Blend::Source>;
        shaded[int(Blend::Multiply)] = avx2 ? &shadedAvx2<Blend::Multiply> : &shadedSse2<Blend::Multiply>;
        shaded[int(Blend::Screen)] = avx2 ? &shadedAvx2<Blend::Screen> : &shadedSse2<Blend::Screen>;
    }
};

const Table &table()
{
    static const Table sse2(false);
    static const Table avx2(processorHasAvx2());
    return avx2Allowed.load(std::memory_order_relaxed) ? avx2 : sse2;
}

} // namespace

int textured(Blend blend, Tone tone, QRgb *line, int from, int to, Sampler &sampler, Level &level, QRgb flat)
{
    if (!turnedOn.load(std::memory_order_relaxed))
        return from;
    return table().textured[int(blend)][int(tone)](line, from, to, sampler, level, flat);
}

int shaded(Blend blend, QRgb *line, int from, int to, Colour &colour, QRgb paint)
{
    if (!turnedOn.load(std::memory_order_relaxed))
        return from;
    return table().shaded[int(blend)](line, from, to, colour, paint);
}

bool enabled()
{
    return turnedOn.load();
}

void setEnabled(bool on)
{
    turnedOn.store(on);
}

bool usesAvx2()
{
    return processorHasAvx2() && avx2Allowed.load();
}

void setAvx2Allowed(bool allowed)
{
    avx2Allowed.store(allowed);
}

} // namespace vectorSpans

#undef LANES_OF
