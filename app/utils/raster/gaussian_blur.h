#pragma once

class QImage;

// Blurs an 8-bit alpha image (Format_Alpha8) in place with a Gaussian of `sigma` pixels, one axis after the other;
// pixels beyond the image count as clear, so the caller leaves a margin of 3 sigma around what it blurs.
void gaussianBlurAlpha(QImage &alpha, double sigma);
