#pragma once

class QImage;

// Blurs an 8-bit alpha image (Format_Alpha8) in place with a Gaussian of `sigma` pixels, one axis after the other;
// pixels beyond the image count as clear, so the caller leaves a margin of 3 sigma around what it blurs.
void gaussianBlurAlpha(QImage &alpha, double sigma);

// A colour image blurred with a Gaussian of `sigma` pixels (premultiplied ARGB comes back); pixels beyond the edge
// repeat the edge's. A large blur runs on a copy shrunk by up to sigma / 6, which keeps every detail such a blur
// leaves, and is scaled back.
QImage gaussianBlurred(const QImage &image, double sigma);
