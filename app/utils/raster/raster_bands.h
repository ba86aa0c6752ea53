#pragma once

#include <QtGlobal>
#include <functional>

// Rows of a picture drawn in bands on several cores. The caller draws bands too, so a frame never waits for a band
// thread that has not started; it returns once every row is drawn.
namespace rasterBands {

// Calls draw(from, to) for bands that together cover the rows first to last once, on the calling thread alone when
// `pixels` (about the work to do) is too small to share. Bands must not touch each other's rows.
void run(int first, int last, qint64 pixels, const std::function<void(int from, int to)> &draw);

} // namespace rasterBands
