#pragma once

#include "app/models/media/media_progress_entry.h"
#include "app/models/media/media_progress_summary.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/serial_chain.h"

#include <QList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

class Clock;
class KvStore;
class PrefsStore;

// One save of playback progress, as the players report it.
struct MediaProgressUpdate {
    QString contentId {};
    QString contentTitle {};
    QString contentType {};
    QString courseId {};
    QString courseTitle {};
    qint64 durationSeconds = 0;
    bool isCompleted = false;
    qint64 positionSeconds = 0;
    qint64 progressPercent = 0;
    std::optional<QString> thumbnailUrl {};
};

// Keeps, on the device only, how far the user got in each lesson and uploaded audio or video: the newest 80
// entries, newest first, as JSON texts in one string list of the key-value store. Saves and clears each rewrite
// the whole list, so they run one after another: two overlapping rewrites would lose one of them. UI thread only.
class MediaProgressService {
public:
    static inline const QString kStorageKey = QStringLiteral("media.progress.entries.v1");
    static constexpr qsizetype kMaxEntries = 80;
    static constexpr qsizetype kDefaultWindow = 20;
    static constexpr qsizetype kContinueLimit = 6;
    static constexpr qint64 kCompletedPercent = 90;

    struct Dependencies {
        // Null: the process's store.
        std::shared_ptr<KvStore> store;
        const Clock &clock;
    };

    explicit MediaProgressService(Dependencies dependencies);
    MediaProgressService(const MediaProgressService &) = delete;
    MediaProgressService &operator=(const MediaProgressService &) = delete;

    // An event after every save and every clear that removed something.
    BroadcastStream<std::monostate> &changes() { return m_changes; }

    // Ignored without a course or content identifier, for a type other than audio or video, and at 0 % unless
    // completed. Fails when the store refuses the write.
    QCoro::Task<> saveProgress(MediaProgressUpdate update);
    // The newest entries, maxItems clamped to 1..80.
    QCoro::Task<QList<MediaProgressEntry>> loadEntries(qsizetype maxItems = kDefaultWindow);
    // Looks only among the 20 newest entries.
    QCoro::Task<std::optional<MediaProgressEntry>> loadEntry(QString courseId, QString contentId);
    // Up to six unfinished entries between 1 % and 89 %, newest first.
    QCoro::Task<QList<MediaProgressEntry>> loadContinueWatching();
    // The counts over the newest 80 entries.
    QCoro::Task<MediaProgressSummary> loadSummary();
    QCoro::Task<> clearEntry(QString courseId, QString contentId);

private:
    QCoro::Task<PrefsStore> prefs();
    // The stored entries, newest first; unreadable elements are skipped one by one.
    QCoro::Task<QList<MediaProgressEntry>> readAll();
    QCoro::Task<> writeAll(QList<MediaProgressEntry> entries);
    QCoro::Task<> storeEntry(MediaProgressEntry entry);
    QCoro::Task<> removeEntry(QString key);

    std::shared_ptr<KvStore> m_store;
    const Clock &m_clock;
    SerialChain m_writes;
    BroadcastStream<std::monostate> m_changes;
};
