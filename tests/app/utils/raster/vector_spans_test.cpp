#include "app/utils/raster/mesh_rasterizer.h"
#include "app/utils/raster/vector_spans.h"

#include <QImage>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Shading = MeshRasterizer::Shading;
using Composite = MeshRasterizer::Composite;

// Valid premultiplied pixels (no channel above alpha), with fully transparent and opaque ones among them.
QRgb randomPixel(std::mt19937 &random)
{
    const int kind = int(random() % 4);
    const int alpha = kind == 0 ? 0 : kind == 1 ? 255 : int(random() % 256);
    const auto channel = [&] { return alpha == 0 ? 0 : int(random() % unsigned(alpha + 1)); };
    return qRgba(channel(), channel(), channel(), alpha);
}

QImage randomImage(std::mt19937 &random, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = randomPixel(random);
    }
    return image;
}

// Corner colours of one kind, as the rasteriser tells its tints apart: all white, one colour, opaque greys,
// white at varying alpha, anything.
QRgb cornerColour(std::mt19937 &random, int kind, QRgb uniform)
{
    const int level = int(random() % 256);
    switch (kind) {
    case 0:
        return 0xFFFFFFFF;
    case 1:
        return uniform;
    case 2:
        return qRgba(level, level, level, 255);
    case 3:
        return qRgba(255, 255, 255, level);
    default:
        return qRgba(int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256));
    }
}

// Triangles of every tint, some reaching past the target's and the texture's edges (clamped samples), some long
// and thin (spans of every length), drawn once with the vector loops and once with the scalar ones only; with
// SSE2, and with AVX2 where the processor has it.
void expectVectorLoopsDrawLikeScalarOnes(bool avx2)
{
    vectorSpans::setAvx2Allowed(avx2);
    std::mt19937 random(20240611);
    const QImage texture = randomImage(random, 61, 47);
    const QImage under = randomImage(random, 97, 83);
    std::uniform_real_distribution<double> x(-20, 117);
    std::uniform_real_distribution<double> y(-20, 103);
    std::uniform_real_distribution<double> u(-8, 69);
    std::uniform_real_distribution<double> v(-8, 55);
    const Composite composites[] = {Composite::SourceOver, Composite::Source, Composite::Multiply, Composite::Screen};
    for (const Shading shading : {Shading::Modulate, Shading::VertexColour}) {
        for (const Composite composite : composites) {
            for (int kind = 0; kind < 5; ++kind) {
                SCOPED_TRACE(testing::Message()
                    << "shading " << int(shading) << ", composite " << int(composite) << ", tint " << kind);
                const QRgb uniform = qRgba(int(random() % 256), int(random() % 256), int(random() % 256), 200);
                std::vector<MeshVertex> vertices;
                for (int i = 0; i < 60; ++i) {
                    for (int corner = 0; corner < 3; ++corner) {
                        vertices.push_back({QPointF(x(random), y(random)), QPointF(u(random), v(random)),
                            cornerColour(random, kind, uniform)});
                    }
                }
                const MeshRasterizer::Paint paint {shading, composite, texture,
                    shading == Shading::Modulate ? qRgba(255, 255, 255, int(random() % 256)) : randomPixel(random)};
                QImage vector = under.copy();
                QImage scalar = under.copy();
                vectorSpans::setEnabled(true);
                MeshRasterizer(vector, QTransform(), vector.rect()).drawTriangles(vertices, paint);
                vectorSpans::setEnabled(false);
                MeshRasterizer(scalar, QTransform(), scalar.rect()).drawTriangles(vertices, paint);
                vectorSpans::setEnabled(true);
                EXPECT_NE(vector, under);
                EXPECT_EQ(vector, scalar);
            }
        }
    }
    vectorSpans::setAvx2Allowed(true);
}

TEST(VectorSpans, DrawExactlyWhatTheScalarLoopsDraw)
{
    {
        SCOPED_TRACE("SSE2");
        expectVectorLoopsDrawLikeScalarOnes(false);
    }
    vectorSpans::setAvx2Allowed(true);
    if (vectorSpans::usesAvx2()) {
        SCOPED_TRACE("AVX2");
        expectVectorLoopsDrawLikeScalarOnes(true);
    }
}

} // namespace
