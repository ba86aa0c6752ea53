/*
 * Tests the reader's like, save and copy-link actions against fakes that log what is stored on the
 * device and what is sent out. Bar builds a loaded article with both marks off, and its reading
 * progress and actions write to one shared log. A test triggers an action, drains pending events,
 * and then compares the visible mark or snack bar with that log. The central rule is that the mark
 * flips at once, the device's copy decides whether it stays, and the server's answer does not
 * change it.
 */
#include "app/controllers/articles/article_reader_bar_actions.h"
#include "app/controllers/articles/article_reading_progress.h"
#include "app/controllers/articles/article_share_texts.h"
#include "tests/support/fake_article_reader_sinks.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_desktop_layers.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The snack bars asked for: text and whether it is an error.
struct Snacks {
    QList<std::pair<QString, bool>> shown;
    // The connection has no receiver object, so it lasts as long as actions does and keeps this: a
    // Snacks must not be copied or moved, and no snack may be requested after it is gone.
    explicit Snacks(ArticleReaderBarActions *actions)
    {
        QObject::connect(actions, &ArticleReaderBarActions::snackRequested, [this](const QString &text, bool isError) {
            shown.append({text, isError});
        });
    }
};

// Member order matters: progress uses clock and log, and actions is built from progress and
// clipboard, so it comes last and is destroyed first.
struct Bar {
    FakeClock clock;
    std::shared_ptr<ArticleSinkLog> log = std::make_shared<ArticleSinkLog>();
    FakeClipboard clipboard;
    ArticleReadingProgress progress {
        clock, fakeArticleReaderSinks(log), ArticleScrollPositionStore(std::make_shared<ScriptedKvStore>())};
    // The origin is given with a trailing slash, which siteOrigin drops; otherwise the copied link
    // would have two slashes before its path.
    std::unique_ptr<ArticleReaderBarActions> actions = std::make_unique<ArticleReaderBarActions>(progress,
        fakeArticleReaderSinks(log), clipboard, ArticleReaderBarActions::siteOrigin(u"https://api.zelmora.kz/"_s));

    explicit Bar(QString id = u"a1"_s)
    {
        progress.articleLoaded(ArticleModel {.id = std::move(id), .title = u"Атау"_s}, {}, {});
        // Drains what loading has queued, so that it does not run in the middle of a test's own
        // action.
        runPendingEvents();
        actions->setActionState(false, false);
    }
};

} // namespace

// Takes both marks through both directions. The recorded action and reason change with the
// direction, while metadata keeps "like" or "save" and leaves the direction to its value.
TEST(ArticleReaderBarActions, LikeAndSaveAreKeptOnTheDeviceFirstThenSent)
{
    const struct {
        const char *name;
        bool like;
        bool startsOn;
        const char *action;
        const char *reason;
    } rows[] = {
        {"like", true, false, "like", "tap_like"},
        {"unlike", true, true, "dislike", "tap_unlike"},
        {"save", false, false, "save", "tap_save"},
        {"unsave", false, true, "unsave", "tap_unsave"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Bar bar;
        bar.log->serverAnswer = !row.startsOn;
        // Turns on just the mark under test: the unlike row gives (true, false), the unsave row
        // (false, true).
        bar.actions->setActionState(row.like && row.startsOn, !row.like && row.startsOn);
        runTask(bar.clock, row.like ? bar.actions->toggleLike() : bar.actions->toggleSaved());
        // Run before the log is read, so that calls the toggle has left queued are counted too.
        runPendingEvents();

        const bool value = !row.startsOn;
        EXPECT_EQ(row.like ? bar.actions->isLiked() : bar.actions->isSaved(), value);
        const QList<ArticleSinkLog::Mark> &local = row.like ? bar.log->likedLocal : bar.log->savedLocal;
        ASSERT_EQ(local.size(), 1);
        EXPECT_EQ(local[0].value, value);
        EXPECT_EQ(local[0].metadata["value"], value);
        ASSERT_EQ(bar.log->actions.size(), 1);
        EXPECT_EQ(bar.log->actions[0].action, QString::fromLatin1(row.action));
        EXPECT_EQ(bar.log->actions[0].reason, QString::fromLatin1(row.reason));
        EXPECT_EQ(bar.log->actions[0].metadata["action"], row.like ? "like" : "save");
        EXPECT_EQ(bar.log->actions[0].metadata["value"], value);
        EXPECT_TRUE(bar.log->events.isEmpty()); // likes and saves send no recommendation event
        const QList<ArticleSinkLog::Mark> &server = row.like ? bar.log->likeToggles : bar.log->saveToggles;
        ASSERT_EQ(server.size(), 1);
        EXPECT_EQ(server[0].value, value);
    }
}

// A server answer of false leaves the like on. When the device cannot store the mark, it goes back
// to off, and neither the server nor the action log hears of it.
TEST(ArticleReaderBarActions, TheDevicesMarkStaysWhateverTheServerSaysAndADeviceFailureTurnsItBack)
{
    Bar refused;
    refused.log->serverAnswer = false;
    runTask(refused.clock, refused.actions->toggleLike());
    runPendingEvents();
    EXPECT_TRUE(refused.actions->isLiked());

    Bar failing;
    failing.log->failLocalMarks = true;
    int changes = 0;
    QObject::connect(failing.actions.get(), &ArticleReaderBarActions::marksChanged, [&changes] { ++changes; });
    runTask(failing.clock, failing.actions->toggleSaved());
    EXPECT_FALSE(failing.actions->isSaved());
    EXPECT_EQ(changes, 2); // at once, and back
    EXPECT_TRUE(failing.log->saveToggles.isEmpty());
    EXPECT_TRUE(failing.log->actions.isEmpty());
}

TEST(ArticleReaderBarActions, QuickTapsEachStoreTheirOwnValueAndABlankIdDoesNothing)
{
    Bar bar;
    // Both taps are made before either task is run to its end. The second sees the first one's
    // flip, so the stored values are true, then false; reading the mark late would store false
    // twice.
    QCoro::Task<> first = bar.actions->toggleLike();
    QCoro::Task<> second = bar.actions->toggleLike();
    runTask(bar.clock, std::move(first));
    runTask(bar.clock, std::move(second));
    ASSERT_EQ(bar.log->likedLocal.size(), 2);
    EXPECT_TRUE(bar.log->likedLocal[0].value);
    EXPECT_FALSE(bar.log->likedLocal[1].value);
    EXPECT_FALSE(bar.actions->isLiked());

    // An id of blanks counts as no article: no mark flips, nothing is stored, and a tracked share
    // is dropped as well.
    Bar blank(u"  "_s);
    runTask(blank.clock, blank.actions->toggleLike());
    blank.actions->trackBottomAction(u"share"_s, u"share"_s, {}, u"r"_s);
    runPendingEvents();
    EXPECT_FALSE(blank.actions->isLiked());
    EXPECT_TRUE(blank.log->likedLocal.isEmpty());
    EXPECT_TRUE(blank.log->actions.isEmpty());
}

// One copy gives one action and one share event. The zaze script adds a query to the link and is
// named in the event's metadata.
TEST(ArticleReaderBarActions, CopiesTheLinkOnThePrimaryOriginAndRecordsOneShare)
{
    for (const bool zaze : {false, true}) {
        SCOPED_TRACE(zaze ? "zaze" : "cyrillic");
        // A fresh rig for each script, so the counts of one start from zero.
        Bar bar;
        bar.progress.setUseZaze(zaze);
        Snacks snacks(bar.actions.get());
        bar.actions->copyLink();
        runPendingEvents();
        const QString link = u"https://api.zelmora.kz/zelmora/article/a1"_s + (zaze ? u"?tote=1"_s : QString());
        EXPECT_EQ(bar.clipboard.texts, QStringList {link});
        ASSERT_EQ(bar.log->actions.size(), 1);
        EXPECT_EQ(bar.log->actions[0].reason, u"share_copy_link"_s);
        ASSERT_EQ(bar.log->events.size(), 1);
        EXPECT_EQ(bar.log->events[0].eventType, u"share"_s);
        EXPECT_EQ(bar.log->events[0].source, u"article_reader_bottom_actions"_s);
        EXPECT_EQ(bar.log->events[0].metadata["shareTarget"], "link");
        EXPECT_EQ(bar.log->events[0].metadata["script"], zaze ? "zaze" : "cyrillic");
        EXPECT_EQ(snacks.shown, (QList<std::pair<QString, bool>>({{u"Сілтеме алмасу буферіне көшірілді!"_s, false}})));
    }
    Bar refused;
    refused.clipboard.refuse = true;
    Snacks snacks(refused.actions.get());
    refused.actions->copyLink();
    // Read without draining events, so the error snack has to be requested inside copyLink itself.
    // A refused clipboard means nothing was shared, hence no recorded action.
    EXPECT_EQ(snacks.shown, (QList<std::pair<QString, bool>>({{u"Сілтемені көшіру сәтсіз аяқталды"_s, true}})));
    EXPECT_TRUE(refused.log->actions.isEmpty());
    // Scheme, host and the explicit port 8443 stay; path and query go.
    EXPECT_EQ(ArticleReaderBarActions::siteOrigin(u"https://h.kz:8443/api/v1?x=1"_s), u"https://h.kz:8443"_s);
}
