#include "app/screens/courses/lesson_player_screen.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/shell/navigator.h"
#include "app/widgets/courses/lesson_error_details_dialog.h"
#include "app/widgets/courses/lesson_player_card.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace lesson_player_screen_test {
namespace {

class LessonPlayerScreenTest : public testing::Test {
protected:
    LessonPlayerScreenTest() { SnackBarHost::setClock(&clock); }
    ~LessonPlayerScreenTest() override
    {
        clock.runOut();
        SnackBarHost::setClock(nullptr);
    }

    LessonPlayerController::Sources sources()
    {
        LessonPlayerScreenTest *self = this;
        LessonPlayerController::Sources made;
        made.playInfo = [self](QString, QString) -> QCoro::Task<std::optional<ContentPlayModel>> {
            ++self->runs;
            co_return std::nullopt;
        };
        made.currentUser = []() -> QCoro::Task<std::optional<UserModel>> { co_return std::nullopt; };
        made.authToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        made.enrollmentStatus = [](QString) -> QCoro::Task<EnrollmentStatusResponse> { co_return {}; };
        made.loadProgress
            = [](QString, QString) -> QCoro::Task<std::optional<MediaProgressEntry>> { co_return std::nullopt; };
        made.saveProgress = [](MediaProgressUpdate) -> QCoro::Task<> { co_return; };
        made.trackEvent = [](LessonPlayerEvent) -> QCoro::Task<> { co_return; };
        made.reportError = [](LessonErrorReport) -> QCoro::Task<bool> { co_return false; };
        made.playbackHeaders = [](QUrl, std::optional<QString>, QString) -> QCoro::Task<HttpHeaders> { co_return {}; };
        made.openRelay = [](QUrl source, HttpHeaders) { return std::optional(source); };
        made.closeRelay = [](QUrl) {};
        made.audioPlayers = FakeAudioPlayer::factory(audioLog, &clock);
        made.streamProbe = [self] {
            return std::make_unique<MediaStreamAccessProbe>(std::make_unique<FakeHttpClient>(), self->clock);
        };
        made.sanitize = [](const QString &text) { return text; };
        made.primaryBaseUrl = u"https://api.test"_s;
        return made;
    }

    std::unique_ptr<LessonPlayerScreen> show(std::optional<QString> address)
    {
        LessonPlayerOpening opening;
        opening.courseId = u"c1"_s;
        opening.content.contentId = u"a1"_s;
        opening.content.title = u"Бірінші сабақ"_s;
        opening.content.contentType = u"Audio"_s;
        opening.content.contentUrl = std::move(address);
        auto screen = std::make_unique<LessonPlayerScreen>(
            clock, [this] { return sources(); }, opening);
        screen->resize(430, 800);
        screen->show();
        clock.advance(0ms);
        return screen;
    }

    template<typename T = QWidget>
    T *find(QWidget *root, const QString &name)
    {
        return root->findChild<T *>(name);
    }

    FakeClock clock;
    std::shared_ptr<FakeAudioPlayer::Log> audioLog = std::make_shared<FakeAudioPlayer::Log>();
    int runs = 0;
};

TEST_F(LessonPlayerScreenTest, AFailedRunShowsTheErrorCardWhoseButtonsRetryAndOpenTheReport)
{
    const auto screen = show(std::nullopt);
    ASSERT_NE(find(screen.get(), u"lesson-error-card"_s), nullptr);
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-error-message"_s)->text(),
        u"Медиа файл жүктелмеді: Exception: Медиа файл табылмады. Сабақ баптауын тексеріңіз."_s);
    auto *details = find<QPushButton>(screen.get(), u"lesson-error-details"_s);
    ASSERT_TRUE(details->isEnabled());
    details->click();
    auto *dialog = screen->window()->findChild<LessonErrorDetailsDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(find<QLabel>(dialog, u"lesson-error-details-text"_s)->text().startsWith(u"=== Қате дерегі ==="_s));
    find<QPushButton>(dialog, u"lesson-error-close"_s)->click();

    find<QPushButton>(screen.get(), u"lesson-error-retry"_s)->click();
    clock.advance(0ms);
    EXPECT_EQ(runs, 2);
    EXPECT_NE(find(screen.get(), u"lesson-error-card"_s), nullptr);
}

TEST_F(LessonPlayerScreenTest, TheAudioCardChangesSpeedAndMinimisesWithItsCloseButton)
{
    const auto screen = show(u"https://media.test/a1.mp3"_s);
    ASSERT_NE(find(screen.get(), u"lesson-audio-panel"_s), nullptr);
    find<QPushButton>(screen.get(), u"lesson-speed-1.5x"_s)->click();
    clock.advance(0ms);
    EXPECT_TRUE(audioLog->calls.contains(u"rate 1.5"_s));
    EXPECT_TRUE(find<QPushButton>(screen.get(), u"lesson-speed-1.5x"_s)->isChecked());
    find<Pressable>(screen.get(), u"lesson-player-minimize"_s)->press();
    clock.advance(0ms);
    EXPECT_NE(find(screen.get(), u"lesson-player-minimized"_s), nullptr);
    EXPECT_TRUE(screen->controller().isPlayerMinimized());
}

TEST_F(LessonPlayerScreenTest, ScrollingTheColumnDownMinimisesTheCardUntilItComesBackNearTheTop)
{
    const auto screen = show(u"https://media.test/a1.mp3"_s);
    screen->resize(430, 260); // shorter than the full card, so the column scrolls
    QCoreApplication::processEvents();
    QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(45);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->controller().isPlayerMinimized());
    EXPECT_EQ(bar->value(), 45); // the smaller card does not pull the column back to the top
    bar->setValue(20);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->controller().isPlayerMinimized());
}

TEST_F(LessonPlayerScreenTest, AnEndedAudioLessonIsReplacedByTheNextOnTheNavigator)
{
    Navigator navigator;
    navigator.resize(430, 800);
    navigator.push(new QWidget);
    LessonPlayerOpening opening;
    opening.courseId = u"c1"_s;
    opening.contents = {LessonPlayerOpening {}.content, LessonPlayerOpening {}.content};
    opening.contents[0].contentId = u"a1"_s;
    opening.contents[0].contentType = u"Audio"_s;
    opening.contents[0].contentUrl = u"https://media.test/a1.mp3"_s;
    opening.contents[1] = opening.contents[0];
    opening.contents[1].contentId = u"a2"_s;
    opening.contents[1].title = u"Екінші сабақ"_s;
    opening.content = opening.contents[0];
    opening.initialIndex = 0;
    QPointer<LessonPlayerScreen> first = new LessonPlayerScreen(
        clock, [this] { return sources(); }, opening);
    navigator.push(first);
    navigator.show();
    // The fake stream has no length: it plays to its end at once.
    clock.advance(0ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    auto *next = qobject_cast<LessonPlayerScreen *>(navigator.currentWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->controller().opening().content.contentId, u"a2"_s);
    EXPECT_EQ(next->controller().opening().initialIndex, 1);
    EXPECT_EQ(navigator.count(), 2); // replaced, not stacked
    SnackBar *bar = SnackBarHost::of(next)->current();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->content().message, u"Келесі аудио: Екінші сабақ"_s);
}

} // namespace
} // namespace lesson_player_screen_test
