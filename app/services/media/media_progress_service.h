#pragma once

#include "app/models/media/media_progress_entry.h"
#include "app/models/media/media_progress_summary.h"
#include "app/utils/async/broadcast_stream.h"

#include <QList>
#include <qcoro/qcorotask.h>
#include <variant>

// The store of the reader's audio and video progress. Until the media players land nothing records progress, so
// it holds no entries and its summary counts nothing; the profile already reads and follows it.
class MediaProgressService {
public:
    static constexpr qsizetype kContinueLimit = 6;

    MediaProgressService() = default;
    MediaProgressService(const MediaProgressService &) = delete;
    MediaProgressService &operator=(const MediaProgressService &) = delete;

    // The process's store, made on first use.
    static MediaProgressService &instance();

    // An event after every saved change.
    BroadcastStream<std::monostate> &changes() { return m_changes; }

    // Up to six unfinished entries between 1 % and 89 %, newest first.
    QCoro::Task<QList<MediaProgressEntry>> loadContinueWatching();
    // The counts over the newest 80 entries.
    QCoro::Task<MediaProgressSummary> loadSummary();

private:
    BroadcastStream<std::monostate> m_changes;
};
