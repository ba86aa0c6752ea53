#include "app/controllers/courses/lesson_discussion_controller.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/courses/lesson_player_screen.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/widgets/courses/lesson_comments_tab.h"
#include "app/widgets/kit/pressable.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/null_sound_server.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QFile>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace lesson_comments_while_playing_test {
namespace {

// Runs the event loop on the real clock until `done` holds or the limit passes.
bool processUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    // `done` is evaluated before every slice and once more at the end, so a condition met in the
    // last slice still counts. It is called many times and should have no side effects.
    QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Sends one half of a click to the middle of the widget, so a test can let time pass between press
// and release.
void click(QWidget *target, QEvent::Type type)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

const QString kLessonRoute = u"/media/lesson.wav"_s;

// A lesson played by Qt's own audio player on the system clock, as in the program: the stand-in serves its sound
// through the stream relay, the player plays it into a null sound output and reports its position several times a
// second, and the comment times are counted to the real now.
class LessonCommentsWhilePlaying : public testing::Test {
protected:
    LessonCommentsWhilePlaying()
        : sound(folder.filePath(u"sound"_s))
    {
        // Read when Qt first lists the outputs, which this suite's process has not done yet.
        if (!sound.address().isEmpty())
            qputenv("PULSE_SERVER", sound.address().toUtf8());
        const QString path = folder.filePath(u"lesson.wav"_s);
        writePcm16Wav(path.toStdString(), pcm16Tone(8, 16000), 16000);
        QFile file(path);
        StandInAnswer answer;
        // If the file cannot be read the body stays empty, and the test then fails at its wait for
        // playback.
        if (file.open(QIODevice::ReadOnly))
            answer.body = file.readAll();
        answer.headers.set("Content-Type", "audio/wav");
        // Lets the sound be requested in parts, as media players commonly do.
        answer.acceptRanges = true;
        standIn.route("GET", kLessonRoute, answer);
        // Copied into the relay's factory, which builds a new HTTP client from it whenever the
        // relay asks for one.
        const HttpClientOptions options = standIn.clientOptions();
        relay = std::make_unique<MediaStreamRelay>(clock,
            MediaStreamRelay::Dependencies {
                [options] { return std::make_unique<QtHttpClient>(options); }, u"http://203.0.113.10"_s});
        // Read once, so all comment ages are measured from the same moment: k1 is one hour old,
        // k24 exactly a day and k29 29 hours.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 30; ++i) {
            ContentComment comment;
            comment.commentId = u"k"_s + QString::number(i);
            comment.userName = u"Оқырман "_s + QString::number(i);
            comment.content = u"Сабаққа рақмет, бәрі түсінікті болды."_s;
            // Counts run 0, 1, 2 and repeat. k15 starts at 0, so its like brings it to 1.
            comment.likeCount = i % 3;
            // The first reads "Жаңа ғана" all through the test, the others their hours and days.
            comment.createdAt = i == 0 ? now.addSecs(-5) : now.addSecs(-3600 * i);
            comments << comment;
        }
    }

    // The answers come without waiting, except for what passes through the relay, the player and
    // the probe. The lambdas keep a pointer to the fixture, so a screen using them must be
    // destroyed before it.
    LessonPlayerController::Sources sources()
    {
        LessonCommentsWhilePlaying *self = this;
        LessonPlayerController::Sources made;
        // With no play info, the address in lesson() is the only one the player is given.
        made.playInfo
            = [](QString, QString) -> QCoro::Task<std::optional<ContentPlayModel>> { co_return std::nullopt; };
        made.currentUser = []() -> QCoro::Task<std::optional<UserModel>> {
            UserModel user;
            user.id = u"u1"_s;
            co_return user;
        };
        made.authToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        made.enrollmentStatus = [](QString) -> QCoro::Task<EnrollmentStatusResponse> { co_return {}; };
        made.discussion.comments = [self](QString) -> QCoro::Task<QList<ContentComment>> {
            ++self->commentLoads;
            // A copy, so a later like changes the stored comments without touching the list the
            // screen already holds.
            QList<ContentComment> copy = self->comments;
            co_return copy;
        };
        made.discussion.likeComment = [self](QString commentId) -> QCoro::Task<> {
            // Changes the stored comment too, so the reload after the like returns k15 as liked
            // with a new count while the other 29 stay equal. That difference is what lets the
            // test expect a single rebuilt card.
            self->liked << commentId;
            for (ContentComment &comment : self->comments) {
                if (comment.commentId == commentId) {
                    comment.isLiked = true;
                    comment.likeCount = comment.likeCount.value_or(0) + 1;
                }
            }
            co_return;
        };
        made.discussion.unlikeComment = [](QString) -> QCoro::Task<> { co_return; };
        made.loadProgress
            = [](QString, QString) -> QCoro::Task<std::optional<MediaProgressEntry>> { co_return std::nullopt; };
        made.saveProgress = [](MediaProgressUpdate) -> QCoro::Task<> { co_return; };
        made.trackEvent = [](LessonPlayerEvent) -> QCoro::Task<> { co_return; };
        made.reportError = [](LessonErrorReport) -> QCoro::Task<bool> { co_return false; };
        made.playbackHeaders = [](QUrl, std::optional<QString>, QString) -> QCoro::Task<HttpHeaders> { co_return {}; };
        made.openRelay = [self](QUrl source, HttpHeaders headers) { return self->relay->open(source, headers); };
        made.closeRelay = [self](QUrl relayed) { self->relay->close(relayed); };
        made.audioPlayers = QtAudioPlayer::factory(clock);
        made.streamProbe = [self] {
            return std::make_unique<MediaStreamAccessProbe>(std::make_unique<FakeHttpClient>(), self->clock);
        };
        made.sanitize = [](const QString &text) { return text; };
        made.primaryBaseUrl = u"https://api.test"_s;
        return made;
    }

    LessonPlayerOpening lesson() const
    {
        LessonPlayerOpening opening;
        opening.courseId = u"c1"_s;
        opening.courseTitle = u"Абай мұрасы"_s;
        opening.content.contentId = u"a1"_s;
        opening.content.title = u"Бірінші сабақ"_s;
        opening.content.contentType = u"Audio"_s;
        opening.content.contentUrl = standIn.url(kLessonRoute).toString();
        return opening;
    }

    SystemClock clock;
    QTemporaryDir folder;
    NullSoundServer sound;
    BackendStandIn standIn;
    std::unique_ptr<MediaStreamRelay> relay;
    QList<ContentComment> comments;
    QStringList liked;
    int commentLoads = 0;
};

TEST_F(LessonCommentsWhilePlaying, TheCommentsTabKeepsItsCardsScrollPlaceAndTapsWhileTheLessonPlays)
{
    // A missing sound server skips the test, while one that is installed but does not start fails
    // it with its own message.
    if (!sound.installed())
        GTEST_SKIP() << "PulseAudio is not installed: Qt's player has no output to play into";
    ASSERT_FALSE(sound.address().isEmpty()) << sound.failure().toStdString();
    if (QMediaDevices::audioOutputs().isEmpty()) // ctest runs each suite in a process of its own
        GTEST_SKIP() << "Qt listed the sound outputs before this suite started its sound server";
    // A local, so it is gone before the fixture's relay, lists and clock that its sources reach.
    LessonPlayerScreen screen(
        clock, [this] { return sources(); }, lesson());
    screen.resize(430, 800);
    screen.show();
    LessonPlayerController &player = screen.controller();
    // Both are needed before measuring: playback gives the position reports, and the first comment
    // load must not be mistaken for the one after the like.
    ASSERT_TRUE(processUntil([&] { return player.isPlaying() && commentLoads == 1; }, 20s))
        << player.errorDetails().toStdString();
    screen.setCurrentTab(LessonPlayerScreen::CommentsTab);
    ASSERT_TRUE(processUntil([&] { return !screen.discussion().isLoadingComments(); }, 5s));
    // One more turn, so the cards just made are laid out before the scroll range is read.
    QCoreApplication::processEvents();

    QScrollBar *bar = screen.commentsTab()->findChild<QScrollArea *>(u"lesson-comments-list"_s)->verticalScrollBar();
    // Guarantees that half of the range is a real middle place, clearly away from both ends.
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    const auto cardOf = [&screen](qsizetype i) {
        return screen.commentsTab()->findChild<QWidget *>(u"lesson-comment-k"_s + QString::number(i));
    };
    // Holds the cards as they are now. A null pointer later means a card was destroyed; a
    // different widget under the same name means it was replaced.
    QList<QPointer<QWidget>> cards;
    for (qsizetype i = 0; i < 30; ++i)
        cards << cardOf(i);
    ASSERT_FALSE(cards.contains(nullptr));

    int reports = 0;
    // Counts the controller's change signals, to show that the page really had occasions to
    // rebuild. The connection ends with the screen.
    QObject::connect(&player, &LessonPlayerController::changed, &screen, [&reports] { ++reports; });
    const std::chrono::milliseconds start = player.position();
    // Waits on the lesson's own position and not on wall time, so a slow start of the sound only
    // uses up the limit.
    ASSERT_TRUE(processUntil([&] { return player.position() >= start + 2500ms; }, 15s));
    EXPECT_GE(reports, 5); // the player reported its position on its own pace
    for (qsizetype i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(cards[i].isNull());
        EXPECT_EQ(cardOf(i), cards[i].data());
    }
    // Cards could survive and the list still jump, so the offset is checked separately.
    EXPECT_EQ(bar->value(), place);

    // A press and its release a few position reports apart are one tap on the same heart.
    QPointer<QWidget> heart = cardOf(15)->findChild<Pressable *>(u"lesson-comment-like"_s);
    click(heart, QEvent::MouseButtonPress);
    const std::chrono::milliseconds pressed = player.position();
    // Keeps the press pending while the lesson moves on by 600 ms. Had a report rebuilt the card,
    // the heart would be null below and the release would have nowhere to go.
    processUntil([&] { return player.position() >= pressed + 600ms; }, 5s);
    ASSERT_FALSE(heart.isNull());
    click(heart, QEvent::MouseButtonRelease);
    // The release sends the like, which is followed by a second load; the cards can be compared
    // only once that load is finished.
    ASSERT_TRUE(processUntil([&] { return commentLoads == 2 && !screen.discussion().isLoadingComments(); }, 5s));
    QCoreApplication::processEvents();
    EXPECT_EQ(liked, QStringList {u"k15"_s});
    // Only the liked card is made again, and the list stays where the reader left it.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 15)
            EXPECT_NE(cardOf(i), cards[i].data());
        else
            EXPECT_EQ(cardOf(i), cards[i].data());
    }
    // Holds although a card in the middle of the list was replaced: the swap must not shift the
    // reader's place.
    EXPECT_EQ(bar->value(), place);
}

} // namespace
} // namespace lesson_comments_while_playing_test
