/*
 * Feeds BannerCropperDialog bytes in memory, runs its decoding to the end and checks its labels,
 * buttons and result. Decoding and cropping are tasks that runTask drives on a FakeClock, and
 * decodeImage() has to finish before the zoom and submitCrop() have an image to work on. One test
 * covers bytes that cannot be decoded, the other a full crop to JPEG.
 */
#include "app/widgets/media/banner_cropper_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace banner_cropper_dialog_test {
namespace {

// Encodes a plain one-colour picture of the given size as PNG, so the tests need no image files.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(BannerCropperDialog, BytesThatAreNoImageShowTheErrorAndNoCrop)
{
    FakeClock clock;
    BannerCropperDialog dialog({"not an image", 1.6, u"Кесу"_s, std::nullopt, std::nullopt, 90});
    runTask(clock, dialog.decodeImage());
    EXPECT_EQ(dialog.error(), u"Суретті оқу мүмкін болмады"_s);
    EXPECT_FALSE(dialog.findChild<QPushButton *>(u"banner-cropper-crop"_s)->isEnabled());
    EXPECT_FALSE(dialog.findChild<QWidget *>(u"banner-cropper-busy"_s)->isHidden());
    EXPECT_EQ(dialog.findChild<QLabel *>(u"banner-cropper-error"_s)->text(), u"Суретті оқу мүмкін болмады"_s);
}

TEST(BannerCropperDialog, CropsTheFramedPartIntoTheBox)
{
    FakeClock clock;
    // 2400 by 1500 and the 1200 by 750 box both have the ratio 1.6, which the info label shows as
    // "1.60:1".
    BannerCropperDialog dialog({png(QSize(2400, 1500)), 1.6, u"Кесу"_s, 1200, 750, 88});
    dialog.resize(700, 640);
    dialog.show();
    runTask(clock, dialog.decodeImage());
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.state() && dialog.state()->isReady());
    EXPECT_EQ(dialog.findChild<QLabel *>(u"banner-cropper-info"_s)->text(), u"Бастапқы: 2400x1500  |  Пропорция: 1.60:1"_s);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"banner-cropper-percent"_s)->text(), u"100%"_s);
    auto *zoom = dialog.findChild<QSlider *>(u"banner-cropper-zoom"_s);
    zoom->setValue(zoom->maximum());
    EXPECT_EQ(dialog.findChild<QLabel *>(u"banner-cropper-percent"_s)->text(), u"600%"_s);
    // Back from 600% to the lowest zoom, so the crop below is taken from there.
    zoom->setValue(zoom->minimum());
    EXPECT_TRUE(dialog.findChild<QLabel *>(u"banner-cropper-output"_s)->text().startsWith(u"Шығыс өлшемі: "_s));
    runTask(clock, dialog.submitCrop());
    ASSERT_TRUE(dialog.croppedBytes());
    QImage result;
    // Naming the format makes this fail for output that is not a JPEG.
    ASSERT_TRUE(result.loadFromData(*dialog.croppedBytes(), "JPEG"));
    // The box is an upper limit, so a smaller result passes as well.
    EXPECT_LE(result.width(), 1200);
    EXPECT_LE(result.height(), 750);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace banner_cropper_dialog_test
