#include "app/storage/storage_repair_keys.h"

#include <array>

namespace StorageRepairKeys {

namespace {

// Matched whole.
const std::array<QString, 12> kProtectedKeys {
    // Identity and session.
    QStringLiteral("device_id"),
    QStringLiteral("install_id"),
    QStringLiteral("auth_token"),
    QStringLiteral("refresh_token"),
    QStringLiteral("user_data"),
    QStringLiteral("account_session_revoked"),
    QStringLiteral("native_auth_token_blocked"),
    QStringLiteral("native_refresh_token_blocked"),
    // The user's own settings and work.
    QStringLiteral("global_book_page_turn_mode"),
    QStringLiteral("article_liked_articles_v1"),
    QStringLiteral("article_saved_articles_v1"),
    QStringLiteral("ai_secretary_drafts_v1"),
};

// Matched at the start of the key.
const std::array<QString, 22> kProtectedPrefixes {
    // Reading state, reminders and notifications.
    QStringLiteral("book.continue_reading.v1."),
    QStringLiteral("reading.reminder.v1."),
    QStringLiteral("support.notifications."),
    QStringLiteral("support.notified."),
    QStringLiteral("scroll_position_"),
    QStringLiteral("book_page_position_"),
    QStringLiteral("book_page_segment_"),
    QStringLiteral("book_page_turn_mode_"),
    QStringLiteral("reading_progress_"),
    QStringLiteral("article_reader_scroll_position_v1_"),
    // The user's settings, bookmarks, voice choices, likes, saves and the running dubbing task.
    QStringLiteral("global_"),
    QStringLiteral("navigation_sound_enabled"),
    QStringLiteral("bookmarks_"),
    QStringLiteral("book_tts_segment_"),
    QStringLiteral("word_viewer_tts_"),
    QStringLiteral("zelmora_tts_voice_"),
    QStringLiteral("article_action_"),
    QStringLiteral("article_liked_"),
    QStringLiteral("article_saved_"),
    QStringLiteral("zelmora.video_dub.active_task.v1"),
    // An editor's unsent book edits and the pictures they replaced.
    QStringLiteral("book_edit_pending_"),
    QStringLiteral("book_edit_images_"),
};

} // namespace

bool isProtected(const QString &key)
{
    for (const QString &kept : kProtectedKeys) {
        if (key == kept)
            return true;
    }
    for (const QString &prefix : kProtectedPrefixes) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace StorageRepairKeys
