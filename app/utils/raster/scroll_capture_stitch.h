#pragma once

#include <QImage>
#include <QList>

// One capture of a scrolled list's viewport, taken with the list at `offset` (logical pixels from the top).
struct ScrollCapture {
    double offset = 0;
    // Null when the capture or its decoding gave nothing; such a frame is skipped.
    QImage frame;
};

// Why a stitch gave no picture.
enum class ScrollStitchFailure { None, NoFrame, TooLarge };

struct ScrollStitchResult {
    QImage image;
    ScrollStitchFailure failure = ScrollStitchFailure::None;
};

// Limits of one stitched picture: the largest height a PNG reader commonly takes, and the memory of the image.
inline constexpr int kScrollStitchMaxHeight = 32767;
inline constexpr qint64 kScrollStitchMaxBytes = 256LL * 1024 * 1024;

// The offsets to capture a list at: 0, v, 2v, ... while below the largest offset, then that offset itself; a list
// that does not scroll (or a viewport of no height) is captured once, at 0.
QList<double> scrollCaptureOffsets(double viewportHeight, double maxOffset);

// The pixel ratio for a stitched picture of the given logical size: the device ratio clamped to 1..3, lowered
// (below 1 when needed) until the picture fits the height and memory limits. 0 for an empty size.
double scrollCaptureRatio(double devicePixelRatio, double width, double contentHeight);

// Stitches the captures into one picture of ceil(contentHeight x ratio) pixels (at least 1), as wide as the first
// decoded frame: each frame is drawn at round(offset x ratio), and the picture is cut at the lowest edge drawn when
// that lies above its bottom. Refuses a picture past the limits before allocating it.
ScrollStitchResult stitchScrollCaptures(const QList<ScrollCapture> &captures, double contentHeight, double ratio);
