#pragma once

#include <QRgb>
#include <QtGlobal>
#include <cstdint>

// The rasteriser's span loops four pixels at a time in 16-bit lanes: with AVX2 when the processor has it, SSE2
// otherwise. Each computes exactly what the scalar loops compute (the same integer arithmetic, lane by lane), on
// valid premultiplied pixels; the scalar loops draw whatever is left over.
namespace vectorSpans {

enum class Blend { SourceOver, Source, Multiply, Screen };
// How a texel is tinted: unchanged, times one colour, its colour channels times a grey level, or all of it times
// an alpha level (the levels stepped per pixel).
enum class Tone { White, Uniform, Grey, Alpha };

// A texture sampled bilinearly along a span: 16.16 texel positions from the first texel's centre, and their steps.
struct Sampler {
    const QRgb *bits = nullptr;
    qsizetype stride = 0; // in pixels
    int width = 0;
    int height = 0;
    int64_t u = 0;
    int64_t v = 0;
    int64_t du = 0;
    int64_t dv = 0;
};

// A 16.16 level stepped per pixel, rounded and clamped to 0..255 as it is read.
struct Level {
    int64_t value = 0;
    int64_t step = 0;
};

// A premultiplied colour stepped per pixel channel by channel (a, r, g, b), each channel clamped to 0..a.
struct Colour {
    Level channels[4];
};

// Draws textured pixels of `line` from `from`, four at a time, while four remain up to `to` and the four samples
// need no clamping. Answers the first pixel not drawn; the sampler and the level have moved past those drawn.
int textured(Blend blend, Tone tone, QRgb *line, int from, int to, Sampler &sampler, Level &level, QRgb flat);

// Draws Gouraud-shaded pixels (the colour over the opaque-or-not paint colour, then blended), as textured().
// Only where the colour's steps over the span stay within 32 bits; answers `from` otherwise.
int shaded(Blend blend, QRgb *line, int from, int to, Colour &colour, QRgb paint);

// Whether the vector loops are used (they are unless turned off, as tests do to compare them with the scalar
// ones); and whether AVX2 is (when the processor has it, unless not allowed, as tests do to try SSE2 too).
bool enabled();
void setEnabled(bool on);
bool usesAvx2();
void setAvx2Allowed(bool allowed);

} // namespace vectorSpans
