#include "app/controllers/home/home_screenshot_export.h"
#include "app/controllers/home/home_screenshot_surface.h"
#include "app/services/downloads/gallery_export_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_screenshot_export_test {
namespace {

constexpr qint64 kNowMs = 1767225600123;

// Content `contentHeight` tall in a viewport; each capture paints every row with a colour made of its content y, so
// the stitched picture shows whether each screen landed at its place.
struct Surface : HomeScreenshotSurface {
    FakeClock *clock;
    double contentHeight = 1400;
    double viewport = 400;
    double width = 50;
    double ratio = 2;
    double offset = 0;
    bool position = true;
    bool area = true;
    int captures = 0;
    std::function<bool(int)> captureFails = [](int) { return false; };
    explicit Surface(FakeClock &clock)
        : clock(&clock)
    {
    }
    bool hasScrollPosition() const override { return position; }
    double scrollOffset() const override { return offset; }
    double maxScrollExtent() const override { return std::max(0.0, contentHeight - viewport); }
    double viewportExtent() const override { return viewport; }
    void jumpTo(double to) override { offset = to; }
    double devicePixelRatio() const override { return ratio; }
    bool hasCaptureArea() const override { return area; }
    QByteArray capturePng(double scale) override
    {
        if (captureFails(captures++))
            return {};
        const int rows = int(std::ceil(std::min(viewport, contentHeight) * scale));
        QImage shot(int(width * scale), rows, QImage::Format_RGB888);
        for (int y = 0; y < rows; ++y) {
            const int contentY = int(offset * scale) + y;
            const QColor colour(contentY % 256, (contentY / 256) % 256, 7);
            for (int x = 0; x < shot.width(); ++x)
                shot.setPixelColor(x, y, colour);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        shot.save(&buffer, "PNG");
        return bytes;
    }
    QCoro::Task<> frameEnd() override { co_await clock->delay(16ms); }
};

// A home folder of its own for each test, so the picture lands in a temporary Downloads folder.
class HomeScreenshotExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        home = m_root.path() + u"/home"_s;
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
        auto owned = std::make_unique<Surface>(clock);
        surface = owned.get();
        exporter = std::make_unique<HomeScreenshotExport>(clock, gallery, std::move(owned));
    }
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }
    HomeScreenshotExport::Outcome save()
    {
        const std::optional<HomeScreenshotExport::Outcome> outcome = runTask(clock, exporter->save());
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(HomeScreenshotExport::Outcome {});
    }
    // The one picture in Downloads, named "home_" and the time of the save in milliseconds.
    QString savedPath() const
    {
        const QStringList names = QDir(home + u"/Downloads"_s).entryList({u"home_*.png"_s}, QDir::Files);
        EXPECT_EQ(names.size(), 1);
        return names.isEmpty() ? QString() : home + u"/Downloads/"_s + names.first();
    }
    QImage saved() const { return QImage(savedPath()); }

    FakeClock clock {kNowMs};
    GalleryExportService gallery {clock};
    Surface *surface = nullptr;
    std::unique_ptr<HomeScreenshotExport> exporter;
    QString home;

private:
    QTemporaryDir m_root;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};

TEST_F(HomeScreenshotExportTest, ATallPageBecomesOnePictureAndTheOffsetComesBack)
{
    surface->offset = 300;
    const HomeScreenshotExport::Outcome outcome = save();
    EXPECT_FALSE(outcome.isError);
    const QString path = savedPath();
    EXPECT_EQ(outcome.message, u"Home бетінің толық скриншоты Downloads қалтасына сақталды\n"_s + path);
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression(u"^home_\\d{13}\\.png$"_s)));
    const QImage picture = saved();
    ASSERT_EQ(picture.size(), QSize(100, 2800));
    // 0, 400, 800, then the end (1000) so the last 200 rows are not lost: four captures, each where its content is.
    EXPECT_EQ(surface->captures, 4);
    for (const int y : {0, 799, 800, 1999, 2000, 2799})
        EXPECT_EQ(picture.pixelColor(10, y), QColor(y % 256, (y / 256) % 256, 7)) << y;
    EXPECT_DOUBLE_EQ(surface->offset, 300);
    EXPECT_FALSE(exporter->isSaving());
}

TEST_F(HomeScreenshotExportTest, ShortContentIsOneCaptureCutToItsHeight)
{
    surface->contentHeight = 250;
    surface->viewport = 400;
    EXPECT_FALSE(save().isError);
    EXPECT_EQ(surface->captures, 1);
    EXPECT_EQ(saved().size(), QSize(100, 500));
}

TEST_F(HomeScreenshotExportTest, TheRatioIsClampedToOneToThree)
{
    for (const auto &[device, width] : {std::pair {4.0, 150}, std::pair {0.5, 50}}) {
        SCOPED_TRACE(device);
        surface->ratio = device;
        surface->contentHeight = 300;
        EXPECT_FALSE(save().isError);
        EXPECT_EQ(saved().width(), width);
        QFile::remove(savedPath());
    }
}

TEST_F(HomeScreenshotExportTest, FailuresSayWhatWentWrongAndRestoreTheOffset)
{
    const struct {
        const char *name;
        std::function<void(Surface &)> arrange;
        QString message;
    } rows[] = {
        {"noScrollPosition", [](Surface &s) { s.position = false; },
            u"Сақтау қатесі: Exception: Home мазмұны дайын емес"_s},
        {"noCaptureArea", [](Surface &s) { s.area = false; }, u"Сақтау қатесі: Exception: Скриншот аймағы табылмады"_s},
        {"noViewport", [](Surface &s) { s.viewport = 0; },
            u"Сақтау қатесі: Exception: Экран өлшемін оқу мүмкін болмады"_s},
        {"noCaptureDecoded", [](Surface &s) { s.captureFails = [](int) { return true; }; },
            u"Сақтау қатесі: Exception: Скриншот алу сәтсіз"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        *surface = Surface(clock);
        surface->offset = 120;
        row.arrange(*surface);
        const HomeScreenshotExport::Outcome outcome = save();
        EXPECT_TRUE(outcome.isError);
        EXPECT_EQ(outcome.message, row.message);
        if (surface->position) {
            EXPECT_DOUBLE_EQ(surface->offset, std::min(120.0, surface->maxScrollExtent()));
        }
        EXPECT_FALSE(exporter->isSaving());
    }
}

// A canvas past 256 MiB (10000 x 10000 x 3 bytes) is refused before it is made, so the export fails instead of
// exhausting memory; one just under the bound is made.
TEST(HomeScreenshotStitch, RefusesACanvasPastTheMemoryBound)
{
    QImage canvas;
    const QImage strip(10000, 1, QImage::Format_RGB888);
    EXPECT_FALSE(HomeScreenshotExport::stitch(canvas, strip, 0, 10000, true));
    EXPECT_TRUE(canvas.isNull());
    EXPECT_TRUE(HomeScreenshotExport::stitch(canvas, QImage(100, 1, QImage::Format_RGB888), 0, 50, true));
    EXPECT_EQ(canvas.size(), QSize(100, 50));
    EXPECT_EQ(canvas.pixelColor(5, 40), QColor(Qt::white));
}

TEST_F(HomeScreenshotExportTest, ASkippedCaptureLeavesTheRestAndASecondRequestIsIgnored)
{
    surface->captureFails = [](int index) { return index == 1; };
    QCoro::Task<std::optional<HomeScreenshotExport::Outcome>> first = exporter->save();
    EXPECT_TRUE(exporter->isSaving());
    EXPECT_EQ(runTask(clock, exporter->save()), std::nullopt);
    const std::optional<HomeScreenshotExport::Outcome> outcome = runTask(clock, std::move(first));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->isError);
    EXPECT_EQ(saved().height(), 2800);
}

TEST_F(HomeScreenshotExportTest, AFileThatCannotBeWrittenSaysSo)
{
    // Every Downloads candidate is a plain file: nothing can be written.
    for (const QString &folder : GalleryExportService::candidateSaveDirectories()) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const HomeScreenshotExport::Outcome outcome = save();
    EXPECT_TRUE(outcome.isError);
    EXPECT_TRUE(outcome.message.startsWith(u"Сақтау қатесі: Exception: Downloads қалтасына сақтау сәтсіз: "_s))
        << outcome.message.toStdString();
}

} // namespace
} // namespace home_screenshot_export_test
