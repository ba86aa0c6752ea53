#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

// The page-curl pictures that the gallery shows and the golden images are made of: two pages of text per paper
// and script, and frames of the first page turning over the second.
namespace curlFixture {

struct Paper {
    const char *name;
    QRgb colour;
    QRgb ink;
    // The shadow colour the reader hands the painter: black at 0.16 on light paper, 0.52 on dark paper.
    QRgb shadow;
};

inline constexpr Paper kPapers[] = {
    {"light", 0xFFFCF9F2, 0xFF1F2937, 0x29000000},
    {"dark", 0xFF111827, 0xFFE5E7EB, 0x85000000},
};
inline constexpr double kProgresses[] = {0.3, 1.0, 1.7};
inline constexpr QSize kPageSize(300, 420);
// A slight tilt of the fold, as a drag from below the middle gives it.
inline constexpr double kAngle = 0.1;

// Page 1 or 2 of the fixture text, Cyrillic or Zaze (right to left), captured at the pixel ratio.
QImage page(const Paper &paper, bool zaze, int number, double pixelRatio);

// A forward turn at `progress`: `under` (the page beneath, at the frame's ratio) with the curl of `front` over it,
// `back` showing through the sheet; `rightToLeft` curls from the left edge.
QImage frame(const QImage &front, const QImage &back, const QImage &under, const Paper &paper, double progress,
    bool rightToLeft, double pixelRatio);

// "light-cyrillic-page-curl-ltr-1.0": the name of a frame's picture.
QString frameName(const Paper &paper, bool zaze, bool rightToLeft, double progress);

} // namespace curlFixture
