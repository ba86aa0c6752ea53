/*
 * Checks how a reference image is made ready for upload: decoded, scaled down to a longer side of
 * 720, encoded again as JPEG and renamed to match. Bytes that cannot be used end in a UserError
 * whose sentence starts with the file's name.
 */
#include "app/services/ai_hub/ai_reference_image.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/qstring_printer.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ai_reference_image_test {
namespace {

// Gives PNG bytes, so a JPEG signature in the result shows that the image was encoded anew.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(AiReferenceImage, ScalesTheLongerSideTo720AndEncodesAJpegNamedForTheFile)
{
    // Both sides are multiplied by 720 / longer side: 3000 × 720 / 4000 = 540. Images already
    // within 720 are not enlarged. For the sliver 2 × 720 / 3000 is 0.48, which is held at 1 so
    // that no side vanishes.
    const struct {
        const char *name;
        QSize size;
        QSize scaled;
    } rows[] = {{"landscape", {4000, 3000}, {720, 540}}, {"portrait", {500, 1200}, {300, 720}},
        {"small", {600, 400}, {600, 400}}, {"square", {900, 900}, {720, 720}}, {"sliver", {3000, 2}, {720, 1}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const AiImageSourceAsset asset = aiReferenceImage::prepare(u"photo.png"_s, png(row.size));
        // These three bytes open a JPEG file.
        EXPECT_TRUE(asset.bytes.startsWith("\xFF\xD8\xFF"));
        EXPECT_EQ(QImage::fromData(asset.bytes).size(), row.scaled);
        EXPECT_EQ(asset.fileName, u"photo_720.jpg"_s);
        EXPECT_EQ(asset.mediaType, u"image/jpeg"_s);
    }
    // A leading dot starts no extension, so the whole name stays; otherwise what follows the last
    // dot is cut off.
    EXPECT_EQ(aiReferenceImage::uploadName(u".hidden"_s), u".hidden_720.jpg"_s);
    EXPECT_EQ(aiReferenceImage::uploadName(u"a.b.heic"_s), u"a.b_720.jpg"_s);
}

TEST(AiReferenceImage, RefusesMissingAndUnreadableBytesNamingTheFile)
{
    const auto failure = [](const QByteArray &bytes) {
        try {
            aiReferenceImage::prepare(u"x.txt"_s, bytes);
            return u"prepared"_s;
        } catch (const UserError &error) {
            return error.message();
        }
    };
    // Empty bytes and bytes that do not decode get different sentences.
    EXPECT_EQ(failure({}), u"x.txt: таңдалған суретті оқу мүмкін болмады"_s);
    EXPECT_EQ(failure("plain words"), u"x.txt: сурет форматы қолдау көрсетпейді"_s);
}

} // namespace
} // namespace ai_reference_image_test
