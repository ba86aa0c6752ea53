#include "app/screens/reader/word_viewer_screen.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/shell/navigator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class LightSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// The reader pushed on a navigator over a scratch book folder, loaded and settled.
class WordViewerScreenTest : public testing::Test {
protected:
    WordViewerScreenTest()
    {
        SnackBarHost::setClock(&clock);
        DisplaySettings::provide(&navigator, &settings);
        navigator.addWidget(new QWidget);
        navigator.resize(420, 640);
        navigator.show();
        QDir().mkpath(support.path() + u"/books/b1/segments"_s);
        QFile file(support.path() + u"/books/b1/segments/book_segments.json"_s);
        file.open(QIODevice::WriteOnly);
        file.write(R"([{"type":"paragraph","index":0,"text":"Сәлем"}])");
    }
    ~WordViewerScreenTest() override { SnackBarHost::setClock(nullptr); }

    WordViewerScreen *open()
    {
        const QString root = support.path();
        WordViewerState::Dependencies dependencies {clock, store, services, nullptr,
            {[root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
                [](QString) -> QCoro::Task<> { co_return; }, [](QString, bool) -> QCoro::Task<> { co_return; },
                [](QString, QString) -> QCoro::Task<> { co_return; }},
            {}, {}, [] { return std::optional<QString>(); }, {}};
        auto *screen
            = new WordViewerScreen(BookModel {.id = u"b1"_s, .title = u"Кітап"_s}, clock, std::move(dependencies));
        navigator.push(screen);
        clock.advance(0ms); // the first frame starts the loads
        runTask(clock, untilLoaded(clock, screen->state()));
        clock.advance(3s); // the scroll restore settles
        return screen;
    }

    static QCoro::Task<> untilLoaded(Clock &clock, const WordViewerState &state)
    {
        while (state.isLoading()) {
            QCoro::Task<> pause = clock.delay(1ms);
            co_await std::move(pause);
        }
    }

    QTemporaryDir support;
    FakeClock clock;
    LightSettings settings;
    Navigator navigator;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingPlaceServices> services = std::make_shared<FakeReadingPlaceServices>();
};

} // namespace

TEST_F(WordViewerScreenTest, AClickOnTheTextHidesAndShowsTheTopBar)
{
    WordViewerScreen *screen = open();
    auto *bar = screen->findChild<QWidget *>(u"reader-top-bar"_s);
    auto *area = screen->findChild<QScrollArea *>(u"reader-scroll"_s);
    ASSERT_TRUE(bar && area);
    const auto click = [&] {
        const QPointF at(200, 200);
        QMouseEvent press(QEvent::MouseButtonPress, at, area->viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, area->viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &release);
    };
    click();
    EXPECT_FALSE(bar->isVisible());
    click();
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(WordViewerScreenTest, EscapeLeavesThroughThePopGuardAndSavesThePlace)
{
    QPointer<WordViewerScreen> screen = open();
    store->setDouble(u"scroll_position_b1"_s, 99); // overwritten by the save
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(screen, &escape);
    EXPECT_TRUE(Navigator::isPopped(screen));
    clock.advance(0ms); // the popped page is deleted meanwhile
    EXPECT_EQ(store->getDouble(u"scroll_position_b1"_s), std::optional<double>(0.0));
}
