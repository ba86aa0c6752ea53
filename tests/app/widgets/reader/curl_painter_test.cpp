/*
 * Tests the painter that draws a page curling over as it is turned, by rendering it into images
 * and comparing pixels. Most cases start from the same mid-turn inputs, change one of them and
 * look at the effect: the ends of the turn, a missing back image, a transparent shadow, or the
 * need to repaint. The last test composes each listed frame over the page beneath and compares it
 * with a stored golden image.
 */
#include "app/widgets/reader/curl_painter.h"
#include "tests/support/image_diff.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The size is in logical units, so at ratio 2 the images made from it are 600 by 840 pixels.
constexpr QSizeF kCurlPage(300, 420);
constexpr QRgb kPaperCream = 0xFFFCF9F2;
// Colours here are ARGB, so this is black at alpha 0x29, or 41 of 255.
constexpr QRgb kShadowReader = 0x29000000;

// A page with marks in it, captured at the ratio.
QImage markedPage(double ratio)
{
    QImage image(
        qRound(kCurlPage.width() * ratio), qRound(kCurlPage.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the drawing below uses logical coordinates at
    // either ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(QColor::fromRgba(kPaperCream));
    QPainter painter(&image);
    // The bars differ in start and length, so a shifted or mirrored page does not look the same: y
    // = 30 gives x 24 and width 220, y = 47 gives x 26 and width 243.
    for (int y = 30; y < 400; y += 17)
        painter.fillRect(QRectF(24 + y % 5, y, 250 - y % 40, 6), QColor(0x1F, 0x29, 0x37));
    return image;
}

QImage blankTarget(double ratio)
{
    QImage image(
        qRound(kCurlPage.width() * ratio), qRound(kCurlPage.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A fully transparent start lets the tests tell an untouched pixel, with alpha 0, from a
    // painted one.
    image.fill(Qt::transparent);
    return image;
}

QImage painted(const CurlPainter::Inputs &inputs, double ratio)
{
    QImage target = blankTarget(ratio);
    QPainter painter(&target);
    CurlPainter(inputs).paint(painter, kCurlPage);
    return target;
}

QImage blackPage()
{
    // Made at ratio 1 whatever ratio the front has, since a uniform colour looks the same at any
    // scale.
    QImage image(kCurlPage.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

CurlPainter::Inputs midTurn(double ratio)
{
    // Progress runs from 0, flat, to 2, turned away, so 1 is the middle of the turn.
    return {.front = markedPage(ratio),
        .back = blackPage(),
        .progress = 1,
        .angle = 0,
        .rightToLeft = false,
        .paper = kPaperCream,
        .shadow = kShadowReader,
        .pixelRatio = ratio};
}

TEST(CurlPainter, AtTheEndsOfATurnDrawsThePlainPageOrNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values close to an end count as that end: 0.0005 still draws the plain page and 1.9995
    // already draws nothing. Values out of range are clamped, so -1 acts as 0 and 3 as 2.
    const struct {
        const char *name;
        double progress;
        bool plain; // else nothing
    } rows[] = {
        {"flat", 0, true},
        {"at the flat limit", 0.0005, true},
        {"below zero, clamped", -1, true},
        {"at the leaving limit", 1.9995, false},
        {"above two, clamped", 3, false},
        {"not a number", nan, false},
    };
    for (const double ratio : {1.0, 2.0}) {
        QImage plain = blankTarget(ratio);
        {
            // The block closes this painter before the image is compared. The smooth transform
            // hint makes the reference go through the same kind of scaling as a page drawn by the
            // painter.
            QPainter painter(&plain);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), kCurlPage), markedPage(ratio));
        }
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " at ratio " + std::to_string(ratio));
            CurlPainter::Inputs inputs = midTurn(ratio);
            inputs.progress = row.progress;
            const ImageDiff diff = diffImages(painted(inputs, ratio), row.plain ? plain : blankTarget(ratio));
            // One channel step is allowed for rounding, so the ends of a turn must show no visible
            // trace of a curl.
            EXPECT_LE(diff.largest, 1) << describe(diff).toStdString();
        }
    }
}

TEST(CurlPainter, WithoutABackImageTheBackIsPaintedAndTheGhostSkipped)
{
    // Mid-turn on a 300-wide page the sheet's back covers x 0 to 126; (40, 210) lies on its flat part.
    CurlPainter::Inputs inputs = midTurn(1);
    // Sampled before the back is removed, because the same inputs are changed and painted again
    // below.
    const QRgb withGhost = painted(inputs, 1).pixel(40, 210);
    // A null image stands for a page whose back was not captured.
    inputs.back = QImage();
    const QImage bare = painted(inputs, 1);
    const QRgb back = bare.pixel(40, 210);
    EXPECT_EQ(qAlpha(back), 255) << "the back of the sheet is painted";
    EXPECT_NE(back, qPremultiply(kPaperCream)) << "in back-paper colours, not the plain paper";
    // The black page beneath shows through a multiplied ghost, so only with a back image is the back darker.
    EXPECT_LT(qGray(withGhost), qGray(back));
}

TEST(CurlPainter, ATransparentShadowLeavesThePageBesideTheCurlUntouched)
{
    // Mid-turn the page beneath shows right of x = 126, and the cast shadow reaches about 90 beyond.
    const QPoint beside(160, 210);
    CurlPainter::Inputs inputs = midTurn(1);
    EXPECT_GT(qAlpha(painted(inputs, 1).pixel(beside)), 0) << "shadowed";
    inputs.shadow = 0x00000000;
    const QImage unshadowed = painted(inputs, 1);
    // The whole pixel must be zero, not just faint: with no shadow colour nothing may be painted
    // here.
    EXPECT_EQ(unshadowed.pixel(beside), 0u);
    EXPECT_EQ(unshadowed.pixel(40, 210) >> 24, 0xFFu) << "the sheet itself is still painted";
}

TEST(CurlPainter, RepaintsWhenAnyInputChanges)
{
    // Taken at ratio 2 so that the last row, which sets 1, is a real change.
    const CurlPainter::Inputs base = midTurn(2);
    // Images are compared by identity, not by content. A plain QImage copy shares its data and
    // needs no repaint, while copy() makes separate data and does, even with equal pixels. Numbers
    // are compared without tolerance, so a step of 1e-6 in progress repaints.
    const struct {
        const char *name;
        void (*change)(CurlPainter::Inputs &);
        bool repaint;
    } rows[] = {
        {"nothing", [](CurlPainter::Inputs &) {}, false},
        {"a shared copy of the same front", [](CurlPainter::Inputs &in) { in.front = QImage(in.front); }, false},
        {"another front with the same pixels", [](CurlPainter::Inputs &in) { in.front = in.front.copy(); }, true},
        {"another back", [](CurlPainter::Inputs &in) { in.back = in.back.copy(); }, true},
        {"no back", [](CurlPainter::Inputs &in) { in.back = QImage(); }, true},
        {"progress", [](CurlPainter::Inputs &in) { in.progress += 1e-6; }, true},
        {"angle", [](CurlPainter::Inputs &in) { in.angle = 0.1; }, true},
        {"direction", [](CurlPainter::Inputs &in) { in.rightToLeft = true; }, true},
        {"paper", [](CurlPainter::Inputs &in) { in.paper = 0xFF111827; }, true},
        {"shadow", [](CurlPainter::Inputs &in) { in.shadow = 0x85000000; }, true},
        {"pixel ratio", [](CurlPainter::Inputs &in) { in.pixelRatio = 1; }, true},
    };
    const CurlPainter previous(base);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from the base again for each row, so that changes do not pile up.
        CurlPainter::Inputs inputs = base;
        row.change(inputs);
        EXPECT_EQ(CurlPainter(inputs).shouldRepaint(previous), row.repaint);
    }
}

// The frames the gallery shows, against golden images that `zelmora-tool curl-goldens` writes from the same inputs.
// A channel may differ by 2 (the rounding of QPainter's gradients and smoothed edges); any more is a change in
// what the painter draws.
TEST(CurlPainter, GalleryFramesMatchTheirGoldenImages)
{
    constexpr int kTolerance = 2;
    const auto path = [](const QString &name) { return testPaths::testData(u"widgets/reader/curl/"_s + name); };
    QFile list(path(u"frames.json"_s));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << list.fileName().toStdString();
    const QJsonArray frames = QJsonDocument::fromJson(list.readAll()).array();
    // Malformed JSON would give an empty array and a loop that tests nothing, so the count is
    // fixed. Adding or removing a frame means changing it here.
    ASSERT_EQ(frames.size(), 24);
    // Skips the leading character and reads the rest as hexadecimal, so "#FFFCF9F2" becomes
    // 0xFFFCF9F2.
    const auto argb = [](const QJsonValue &value) { return QRgb(value.toString().mid(1).toUInt(nullptr, 16)); };
    for (const QJsonValue &value : frames) {
        const QJsonObject frame = value.toObject();
        const QString golden = frame["golden"_L1].toString();
        SCOPED_TRACE(golden.toStdString());
        const double ratio = frame["pixelRatio"_L1].toDouble();
        const auto load = [&](const char *key) {
            QImage image = QImage(path(frame[QLatin1StringView(key)].toString()))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The ratio comes from the frame list and is set by hand, so that image sizes agree
            // with the logical page size below.
            image.setDevicePixelRatio(ratio);
            return image;
        };
        const QImage under = load("under");
        ASSERT_FALSE(under.isNull());
        QImage drawn(under.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        // Converts device pixels to logical units: an image of 600 by 840 at ratio 2 gives 300 by
        // 420.
        const QSizeF size = QSizeF(under.size()) / ratio;
        // The page beneath goes in first, since the curl and its shadow are blended over it.
        painter.drawImage(QRectF(QPointF(0, 0), size), under);
        CurlPainter({.front = load("front"),
                        .back = load("back"),
                        .progress = frame["progress"_L1].toDouble(),
                        .angle = frame["angle"_L1].toDouble(),
                        .rightToLeft = frame["rightToLeft"_L1].toBool(),
                        .paper = argb(frame["paper"_L1]),
                        .shadow = argb(frame["shadow"_L1]),
                        .pixelRatio = ratio})
            .paint(painter, size);
        // Finishes the drawing before the image is read for the comparison.
        painter.end();
        const ImageDiff diff = diffImages(drawn, QImage(path(golden)), kTolerance);
        EXPECT_TRUE(diff.sameSize);
        EXPECT_EQ(diff.pixelsOverLimit, 0) << describe(diff).toStdString();
    }
}

} // namespace
