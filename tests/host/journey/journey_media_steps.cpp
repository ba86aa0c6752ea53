/*
 * Walks the running program through its songs, its media hub and its dubbing page, in that order,
 * starting and ending on the home tab. Playback is judged by what the player shows: a time label
 * that moves on while playing and stands still after a pause. The test back end's record of
 * requests confirms that lists, streams and jobs really went to the server; it keeps growing over
 * the run, so some checks compare with a count taken earlier. The same short test video is served
 * to the hub and later chosen from disk for dubbing.
 */
#include "app/controllers/media/watch_texts.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "engine/application_paths.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/journey_wave_steps.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"
#include "tools/stand_in/stand_in_media_video.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Seconds shown by a "mm:ss" label; -1 when it shows none.
int shownSeconds(QWidget *label)
{
    // Reads the first minutes-and-seconds pair in the text: "1:25" gives 85, and "0:01 / 0:05"
    // gives 1, the time played and not the length. The -1 for no match is below every real time,
    // so a wait for at least one second goes on while the label is empty.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("(\\d+):(\\d\\d)")).match(JourneyDriver::shownText(label));
    return match.hasMatch() ? match.captured(1).toInt() * 60 + match.captured(2).toInt() : -1;
}

QString shownTextOf(JourneyDriver &journey, const QString &objectName)
{
    return JourneyDriver::shownText(journey.visible(objectName));
}

// The words the stand-in's play answer gives for the song; empty when none.
QString servedLyrics(const StandInCatalogue &catalogue, const QString &songId)
{
    // Asks the list of playable songs first, so lyrics known for a song that cannot be played are
    // not counted as served.
    return catalogue.playableSongIds().contains(songId) ? StandInCatalogue::songLyrics(songId) : QString();
}

// The words on a chip: its label's.
QString chipText(QWidget *chip)
{
    // Takes the first child that has a text, in the order findChildren gives. Hidden children
    // count too, so a chip should hold one worded label.
    if (!chip)
        return {};
    for (QWidget *child : chip->findChildren<QWidget *>()) {
        if (const QString text = JourneyDriver::shownText(child); !text.isEmpty())
            return text;
    }
    return {};
}

// Gives an empty string while the panel is closed as well as when it has no words. A comparison
// with the expected lyrics is therefore meaningful only if those are not empty, which visitSongs
// sees to when it picks its song.
QString lyricsShown(JourneyDriver &journey)
{
    QWidget *panel = journey.visible(QStringLiteral("kazakh-songs-lyrics-panel"));
    const auto *words = panel ? panel->findChild<ZazeText *>() : nullptr;
    return words ? words->shownText() : QString();
}

// Plays one song twice: first as the server offers it, to see its lyrics, then from the copy saved
// on the device, to see its time move and stop. The title noted in the first half is compared in
// the second, which shows that the saved copy belongs to the same song.
void visitSongs(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue)
{
    journey.beginStep(QStringLiteral("5. songs: the Media tab lists the songs; a song chosen shows its lyrics"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-media")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("KazakhSongsPlayerScreen")));
    // The list's first page holds one of the songs the stand-in plays with lyrics.
    QString song;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the song list to show a song the stand-in plays"),
        [&] {
            for (const QString &id : catalogue.playableSongIds()) {
                // The song must have words, since an empty text would equal that of a closed
                // lyrics panel and the later check would pass without showing anything. There is
                // no break, so the last fitting song in the list is the one used.
                if (!servedLyrics(catalogue, id).isEmpty() && journey.visible(QStringLiteral("kazakh-song-tile-") + id))
                    song = id;
            }
            return !song.isEmpty() && journey.visibleWithPrefix(QStringLiteral("kazakh-song-tile-")).size() >= 3;
        }))
        << "playable: " << catalogue.playableSongIds().join(u' ').toStdString() << " (none without sox); shown: "
        << journey.visibleNames(QStringLiteral("kazakh-song-tile-")).join(u' ').toStdString();
    const QString lyrics = servedLyrics(catalogue, song);
    const QString playPath = QStringLiteral("/api/songs/") + song + QStringLiteral("/play");
    const QString streamPath = StandInCatalogue::songStreamPath(song);
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("kazakh-song-tile-") + song));
    // The play answer brings the words; the stream itself is the media player's, which cannot always reach the
    // stand-in's test host name: the song is played from the device below.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the player to offer the song's lyrics"),
        [&] { return journey.visible(QStringLiteral("kazakh-songs-lyrics-toggle")) != nullptr; }))
        << "play answers asked: " << backEnd.requests("GET", playPath).size();
    // Remembered for the check after saving, where the player must still name the same song.
    const QString title = shownTextOf(journey, QStringLiteral("kazakh-songs-current-title"));
    EXPECT_FALSE(title.isEmpty());
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("kazakh-songs-lyrics-toggle")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the lyrics panel to show the song's words"), [&] {
        return lyricsShown(journey) == lyrics;
    })) << lyricsShown(journey).toStdString();
    journey.screenshot(QStringLiteral("step-5-song-lyrics.png"));

    journey.beginStep(QStringLiteral("5. songs: saved for offline, the song plays from the device; pause holds it"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("kazakh-songs-player-save-btn")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the song's tile to be marked as saved on the device"),
        [&] {
            QWidget *tile = journey.visible(QStringLiteral("kazakh-song-tile-") + song);
            // The badge counts as soon as it exists inside the tile. The tile is looked up at each
            // poll, since saving may redraw the list.
            return tile && tile->findChild<QWidget *>(QStringLiteral("cached-song-badge-icon"));
        }))
        << "stream requests: " << backEnd.requests("GET", streamPath).size();
    // At least one and not exactly one, because the media player may have asked for the same
    // stream besides the save.
    EXPECT_GE(backEnd.requests("GET", streamPath).size(), 1u);
    // The second tap on the tile starts the song again, now that a saved copy exists.
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("kazakh-song-tile-") + song));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the song's time to move past a second, played from the device"),
        [&] {
            // All three must hold at the same poll: the time shows real playback, the chip shows
            // that the sound comes from the saved file, and the title shows that it is still the
            // chosen song.
            return shownSeconds(journey.visible(QStringLiteral("kazakh-songs-elapsed"))) >= 1
                && chipText(journey.visible(QStringLiteral("kazakh-songs-source-chip"))) == KazakhSongsTexts::fromDevice
                && shownTextOf(journey, QStringLiteral("kazakh-songs-current-title")) == title;
        }))
        << "elapsed " << shownTextOf(journey, QStringLiteral("kazakh-songs-elapsed")).toStdString() << " of "
        << shownTextOf(journey, QStringLiteral("kazakh-songs-total")).toStdString();
    // The words were kept with the saved song (the panel stays open from before).
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("kazakh-songs-lyrics-toggle")));
    // The button switches the panel both ways, so pressing it while the panel is open would close
    // it and the wait below would fail.
    if (!journey.visible(QStringLiteral("kazakh-songs-lyrics-panel"))) {
        ASSERT_TRUE(journey.revealAndClick(QStringLiteral("kazakh-songs-lyrics-toggle")));
    }
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the saved song's words on the player"), [&] { return lyricsShown(journey) == lyrics; }));
    journey.screenshot(QStringLiteral("step-5-song-from-device.png"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("kazakh-songs-play-pause-btn")));
    // Paused: the time stands still over a span in which a playing song moves on by more than a second.
    int held = -1;
    // The first poll stores the time and returns false. A later poll that finds the same time lets
    // the program run for 1.5 seconds and compares again: 0:07 twice over that span means paused,
    // while 0:08 fails the poll and becomes the new time to hold. This allows for a label that
    // still moves once just after the button is pressed.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the time to stand still after the pause"), [&] {
        const int now = shownSeconds(journey.visible(QStringLiteral("kazakh-songs-elapsed")));
        if (now != held) {
            held = now;
            return false;
        }
        journey.settle(1500ms);
        return shownSeconds(journey.visible(QStringLiteral("kazakh-songs-elapsed"))) == held;
    }));
}

// For failure messages: unlike visibleNames it lists hidden children too, marked as such, which
// tells a button that was never made from one that is merely not shown. A null parent gives an
// empty string.
QString shownNamesIn(QWidget *parent)
{
    QStringList names;
    for (QWidget *child : parent ? parent->findChildren<QWidget *>() : QList<QWidget *>())
        names.append(child->objectName() + QLatin1String(child->isVisible() ? "" : "(hidden)"));
    return names.join(u' ');
}

// The watch page's player time, "0:01 / 0:05" as its label shows it: the seconds played, -1 when none shows.
int watchedSeconds(JourneyDriver &journey)
{
    return shownSeconds(journey.visible(QStringLiteral("video-watch-time")));
}

// From the songs tab: its banner opens the media hub, which lists the server's uploads; a video among them opens
// its watch page, where it plays. Back to the songs tab.
void visitMediaHub(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue)
{
    journey.beginStep(QStringLiteral("5. the media hub from the songs banner lists the server's uploads"));
    // Comes before the hub is opened, so that the list the hub asks for can already hold the
    // video.
    ASSERT_TRUE(
        StandInMediaVideo::serve(backEnd, catalogue, testPaths::build(QStringLiteral("test-models/asr/speech.mp4"))))
        << "the short test video is built with the test models";
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("tarvin-book-summaries-banner-btn")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("media-hub-screen")));
    const QString card = QStringLiteral("media-hub-card-upload_") + StandInMediaVideo::kId;
    // Laid out: the grids take their cards' height a turn after the list is drawn again. The hub makes its cards
    // as the page nears them, so the person scrolls down to the later ones.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the hub to list the server's video and audio uploads"),
        [&] {
            // This condition also acts: while the later card is missing, each poll turns the wheel
            // one notch down, which brings the hub to make it. The wheel is turned only once the
            // first card is there, as before that there is no list to scroll through.
            QWidget *video = journey.visible(card);
            QWidget *grid = video ? video->parentWidget() : nullptr;
            const bool later = journey.visible(QStringLiteral("media-hub-card-upload_stand-in-media-2"));
            if (video && !later)
                journey.wheel(journey.visible(QStringLiteral("media-hub-list")), -1);
            // The card's geometry is in its parent's coordinates, so it can be compared with the
            // grid's height. A card at y 12 with height 180 has its bottom at 191, so the grid
            // must be at least 192 high; a grid not yet laid out is smaller and the wait goes on.
            return video && video->height() > 100 && grid->height() > video->geometry().bottom() && later;
        }))
        << journey.visibleNames(QStringLiteral("media-hub-card-")).join(u' ').toStdString()
        << "; media lists asked: " << backEnd.requests("GET", QStringLiteral("/api/media/list")).size();
    // Looks the card up at each call and does not keep its pointer, because the hub may replace
    // its cards.
    const auto cardTitle = [&] {
        QWidget *shown = journey.visible(card);
        return shown ? JourneyDriver::shownText(shown->findChild<QWidget *>(QStringLiteral("media-hub-card-title")))
                     : QString();
    };
    EXPECT_EQ(cardTitle(), StandInMediaVideo::kTitle);
    journey.screenshot(QStringLiteral("step-5-media-hub.png"));

    journey.beginStep(QStringLiteral("5. a video's watch page: it plays from the server, its time moves; pause holds"));
    // The search for the later card has scrolled the list down, so the video's card is brought
    // back into view before its button is pressed.
    journey.reveal(journey.visible(card));
    // The hub may draw its cards again as the list syncs: the button is looked up in the card shown now.
    QWidget *open = nullptr;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the video card's open button"), [&] {
        QWidget *shown = journey.visible(card);
        // Cleared at each poll: a button found earlier may have been deleted with its card, and
        // the pointer must not outlive it.
        open = nullptr;
        for (QWidget *child : shown ? shown->findChildren<QWidget *>() : QList<QWidget *>()) {
            // The cards share this object name for their buttons, so a search of the whole window
            // could find another video's. Searching inside the card keeps to the right one.
            if (child->objectName() == QLatin1String("media-hub-card-open") && child->isVisible())
                open = child;
        }
        return open != nullptr;
    })) << shownNamesIn(journey.visible(card)).toStdString();
    // Nothing that runs the event loop should come between the lookup and this click, since a
    // redraw in between could delete the button.
    journey.click(open);
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("video-watch-screen")));
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the watch page to name the video"),
        [&] { return shownTextOf(journey, QStringLiteral("video-watch-video-title")) == StandInMediaVideo::kTitle; }));
    // Allows 30 seconds, or 120 in a sanitized build, as the player has to fetch and decode the
    // file before its time moves.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the video's time to move past a second"), [&] { return watchedSeconds(journey) >= 1; }, 30s))
        << "time: " << shownTextOf(journey, QStringLiteral("video-watch-time")).toStdString()
        << "; video requests: " << backEnd.requests("GET", StandInMediaVideo::filePath()).size()
        << "; shown: " << journey.visibleNames(QStringLiteral("video-watch")).join(u' ').toStdString();
    // The number is left open because a media player may fetch one file in several requests.
    EXPECT_GE(backEnd.requests("GET", StandInMediaVideo::filePath()).size(), 1u);
    const auto *progress = qobject_cast<QSlider *>(journey.visible(QStringLiteral("video-watch-progress")));
    ASSERT_TRUE(progress);
    // The slider has to move with the time label; a label that counts alone would fail here.
    EXPECT_GT(progress->value(), 0);
    journey.screenshot(QStringLiteral("step-5-video-watch.png"));
    auto *toggle = qobject_cast<QToolButton *>(journey.waitForWidget(QStringLiteral("video-watch-toggle")));
    ASSERT_TRUE(toggle);
    // The tooltip names what a press will do, not the present state: it says pause while the video
    // plays and play once it is held.
    EXPECT_EQ(toggle->toolTip(), WatchTexts::pause);
    journey.click(toggle);
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the toggle to offer play again"), [&] { return toggle->toolTip() == WatchTexts::play; }));
    // Read after the tooltip has changed, so a second that passed between the press and the pause
    // does not count as movement.
    const int paused = watchedSeconds(journey);
    // Longer than one second, so a video still playing would have to change the label within the
    // span.
    journey.settle(1200ms);
    EXPECT_EQ(watchedSeconds(journey), paused) << "the time moved on after the pause";

    journey.click(journey.waitForWidget(QStringLiteral("video-watch-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the hub again, the watch page gone"), [&] {
        return journey.visible(QStringLiteral("media-hub-screen"))
            && !journey.visible(QStringLiteral("video-watch-screen"));
    }));
    journey.click(journey.waitForWidget(QStringLiteral("media-hub-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the songs tab again"), [&] {
        return journey.visible(QStringLiteral("KazakhSongsPlayerScreen"))
            && !journey.visible(QStringLiteral("media-hub-screen"));
    }));
}

// The program's open-file dialog, shown over the window.
QFileDialog *shownFileDialog()
{
    // Finds a dialog that Qt draws itself. A dialog of the desktop's own would not appear here as
    // a visible widget, and the name field and buttons used later could not be found in it.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// From the AI tab's tools sheet: the dubbing page finds its server ready and offers the server's voices; a video
// chosen in the file dialog is named with its length, a job started reaches the server and shows its progress,
// and cancelling it (confirmed) deletes the job. Back to the AI tab.
void visitDubbing(JourneyDriver &journey, BackendStandIn &backEnd)
{
    journey.beginStep(QStringLiteral("5. dubbing from the AI tools: the server's voices, a video chosen"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-ai")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("ai-chat-tools")));
    QWidget *entry = journey.waitForWidget(QStringLiteral("video-dub-entry"));
    ASSERT_TRUE(entry);
    journey.clickAt(entry, entry->rect().center());
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("video-dub-screen")));
    QComboBox *voices = nullptr;
    // Waits for the server card to go as well as for the two voices, so the page has finished
    // finding out whether the server is ready. The box is looked up at each poll, and the one from
    // the last poll is used below.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server's two voices to be offered"), [&] {
        voices = qobject_cast<QComboBox *>(journey.visible(QStringLiteral("video-dub-voice")));
        return voices && voices->count() == 2 && !journey.visible(QStringLiteral("video-dub-server-card"));
    })) << journey.visibleNames(QStringLiteral("video-dub")).join(u' ').toStdString();
    EXPECT_EQ(voices->itemText(0), QStringLiteral("Kore · әйел дауысы"));
    EXPECT_GE(backEnd.requests("GET", QStringLiteral("/api/VideoDub/readiness")).size(), 1u);

    const QString video = testPaths::build(QStringLiteral("test-models/asr/speech.mp4"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("video-dub-pick-button")));
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the file dialog"), [&] { return (dialog = shownFileDialog()); }));
    // As a person does: the file's path in the name field, then Open.
    journey.typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), video);
    // The box is found by its type and the button by its role, so the step does not depend on the
    // button's text, which changes with the language.
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Open));
    journey.click(buttons->button(QDialogButtonBox::Open));
    // The length appears only after the program has read the file, so both the name and the 5
    // seconds are waited for. This also shows that the path typed in the dialog was the one taken.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the chosen video named with its length"),
        [&] {
            const QString picked = shownTextOf(journey, QStringLiteral("video-dub-picked"));
            return picked.contains(QStringLiteral("speech.mp4"))
                && picked.contains(QStringLiteral("5") + VideoDubTexts::secondsSuffix);
        }))
        << shownTextOf(journey, QStringLiteral("video-dub-picked")).toStdString()
        << journey.visibleNames(QStringLiteral("video-dub")).join(u' ').toStdString();
    journey.screenshot(QStringLiteral("step-5-dubbing-picked.png"));

    journey.beginStep(QStringLiteral("5. dubbing: a job started shows its progress; cancelled, the server drops it"));
    // Counted from here: other steps may have used the dubbing server before.
    const auto dubbingRequests = [&](const QByteArray &method) {
        // Matches the start of the path, so that requests with more after it, such as those for a
        // single job, are counted too.
        std::size_t count = 0;
        for (const StandInRequest &request : backEnd.requests()) {
            if (request.method == method && request.path.startsWith(QStringLiteral("/api/VideoDub")))
                ++count;
        }
        return count;
    };
    // Both counts are taken before the start button is pressed, so the checks below see just what
    // this job adds.
    const std::size_t jobsBefore = backEnd.requests("POST", QStringLiteral("/api/VideoDub")).size();
    const std::size_t deletesBefore = dubbingRequests("DELETE");
    QWidget *start = journey.waitForWidget(QStringLiteral("video-dub-start"));
    ASSERT_TRUE(start);
    journey.reveal(start);
    journey.clickAt(journey.visible(QStringLiteral("video-dub-start")), start->rect().center());
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the job to reach the server and its progress to show"),
        [&] {
            // Equality and not at least: if one press sent two jobs, the count would pass the
            // expected number and the wait would time out.
            return backEnd.requests("POST", QStringLiteral("/api/VideoDub")).size() == jobsBefore + 1
                && journey.visible(QStringLiteral("video-dub-percent"))
                && journey.visible(QStringLiteral("video-dub-cancel"));
        },
        30s))
        << journey.visibleNames(QStringLiteral("video-dub")).join(u' ').toStdString()
        << " error: " << shownTextOf(journey, QStringLiteral("video-dub-error")).toStdString();
    // The server readies a passage at each status poll: the percentage grows.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the job's percentage to grow past 0%"),
        [&] {
            // Reads the number before the percent sign, with or without a space: "12 %" gives 12.
            // "0%" does not pass, so the job must have made progress and not merely been accepted.
            const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d+)\\s*%"))
                                                      .match(shownTextOf(journey, QStringLiteral("video-dub-percent")));
            return match.hasMatch() && match.captured(1).toInt() > 0;
        },
        30s))
        << shownTextOf(journey, QStringLiteral("video-dub-percent")).toStdString();
    // The job's working files are the program's own: none of them in the person's Documents.
    EXPECT_FALSE(QFileInfo::exists(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/VideoDub/tasks")));
    // Gives the check above its meaning: the working folder does exist, in the program's own
    // place, so its absence from Documents is not just a job that wrote nothing. Both are checked
    // while the job is running, before cancelling can clear anything away.
    EXPECT_TRUE(QFileInfo(ApplicationPaths::documentsDirectory() + QStringLiteral("/VideoDub/tasks")).isDir());
    journey.screenshot(QStringLiteral("step-5-dubbing-progress.png"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("video-dub-cancel")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("confirm-accept")));
    // The start button alone is not enough; the percentage must be gone too, or the old job could
    // still be on the page.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the page to be ready for a new job"), [&] {
        return journey.visible(QStringLiteral("video-dub-start"))
            && !journey.visible(QStringLiteral("video-dub-percent"));
    })) << journey.visibleNames(QStringLiteral("video-dub")).join(u' ').toStdString();
    // Compared with the count from before the job, so exactly one deletion has to come from this
    // cancel.
    EXPECT_EQ(dubbingRequests("DELETE"), deletesBefore + 1) << "the cancelled job is deleted on the server";

    journey.click(journey.waitForWidget(QStringLiteral("video-dub-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the dubbing page to close"),
        [&] { return !journey.visible(QStringLiteral("video-dub-screen")); }));
}

} // namespace

namespace journeySteps {

// Runs the three visits in order and stops at the first fatal failure, because each starts from
// the tab where the previous one ended or from the tab bar it left in reach. The home tab is
// opened first so that the start does not depend on the step before.
void visitMedia(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue)
{
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));
    visitSongs(journey, backEnd, catalogue);
    if (testing::Test::HasFatalFailure())
        return;
    visitMediaHub(journey, backEnd, catalogue);
    if (testing::Test::HasFatalFailure())
        return;
    visitDubbing(journey, backEnd);
    if (testing::Test::HasFatalFailure())
        return;
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    // Waits for the songs and dubbing pages to be gone, not just for the home page to show, so
    // that the next step does not find widgets of a page that is still closing.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page again"), [&] {
        return journey.visible(QStringLiteral("homePage"))
            && !journey.visible(QStringLiteral("KazakhSongsPlayerScreen"))
            && !journey.visible(QStringLiteral("video-dub-screen"));
    }));
}

} // namespace journeySteps
