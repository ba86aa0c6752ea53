/*
 * Checks that PrefsStore keeps its values in the shared store it is given, so that several facades
 * see the same data, and that clearContentCache removes keys from that store by name. Two lists
 * drive the clearing case: keys that must survive it and keys that must go. Both are written to
 * one store and cleared together, so a rule that is too wide or too narrow shows up as a named
 * key.
 */
#include "app/storage/memory_store.h"
#include "app/storage/prefs_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

TEST(PrefsStore, FacadesShareOneStore)
{
    FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    PrefsStore first(store);
    PrefsStore second(store);
    EXPECT_TRUE(runTask(clock, first.setString(QStringLiteral("k"), QStringLiteral("v"))));
    EXPECT_EQ(second.getString(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(PrefsStore, ClearContentCacheKeepsIdentitySessionAndTheUsersOwnData)
{
    // A new key that must outlive a cache clearing belongs here as well as in the rules behind
    // clearContentCache.
    const QStringList kept {
        // identity and session
        QStringLiteral("device_id"),
        QStringLiteral("install_id"),
        QStringLiteral("auth_token"),
        QStringLiteral("refresh_token"),
        QStringLiteral("user_data"),
        QStringLiteral("account_session_revoked"),
        QStringLiteral("native_auth_token_blocked"),
        QStringLiteral("native_refresh_token_blocked"),
        // reading state
        QStringLiteral("global_book_page_turn_mode"),
        QStringLiteral("book.continue_reading.v1.b1"),
        QStringLiteral("reading.reminder.v1.time"),
        QStringLiteral("support.notifications.seen"),
        QStringLiteral("support.notified.42"),
        QStringLiteral("scroll_position_a"),
        QStringLiteral("book_page_position_b"),
        QStringLiteral("book_page_segment_b"),
        QStringLiteral("book_page_turn_mode_b"),
        QStringLiteral("reading_progress_b"),
        QStringLiteral("article_reader_scroll_position_v1_a"),
        // the user's settings and work
        QStringLiteral("global_fontSize"),
        QStringLiteral("global_useZazeScript"),
        QStringLiteral("navigation_sound_enabled"),
        QStringLiteral("bookmarks_b1"),
        QStringLiteral("book_tts_segment_b1"),
        QStringLiteral("word_viewer_tts_voice"),
        QStringLiteral("zelmora_tts_voice_kk"),
        QStringLiteral("article_action_liked_7"),
        QStringLiteral("article_liked_articles_v1"),
        QStringLiteral("article_saved_articles_v1"),
        QStringLiteral("ai_secretary_drafts_v1"),
        QStringLiteral("zelmora.video_dub.active_task.v1"),
        QStringLiteral("book_edit_pending_b1"),
        QStringLiteral("book_edit_images_b1"),
    };
    // Several are near misses of kept keys: "device" is shorter than "device_id", and
    // "xglobal_fontSize" contains a kept key without starting with it. "book_page_cache" shows
    // that the rule for "book_page_position_b" cannot be shortened to "book_page_".
    const QStringList removed {
        QStringLiteral("auth_token_old"), // protected keys match whole
        QStringLiteral("book_page"),
        QStringLiteral("book_page_cache"), // prefixes match only as a whole prefix
        QStringLiteral("offline.home_snapshot.kk"),
        QStringLiteral("cached_books"),
        QStringLiteral("media.catalog.x"),
        QStringLiteral("device"),
        QStringLiteral("xglobal_fontSize"),
    };
    FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    for (const QString &key : kept + removed)
        runTask(clock, store->setString(key, QStringLiteral("value")));

    // The temporary facade lives to the end of the full expression, so it is still there while
    // runTask drives its coroutine.
    runTask(clock, PrefsStore(store).clearContentCache());

    // EXPECT lets the loop go on after a failure, so one run names every key that is wrong.
    for (const QString &key : kept)
        EXPECT_TRUE(store->getKeys().contains(key)) << key.toStdString() << " was removed";
    for (const QString &key : removed)
        EXPECT_FALSE(store->getKeys().contains(key)) << key.toStdString() << " was kept";
}
