/*
 * Keeps the playback progress of audio and video items as a list of JSON texts under one key in
 * the preferences. Every query reads and parses the whole list, newest first, and then filters it
 * in memory. Saving and clearing read the list, change it and write it back as one step passed to
 * m_writes, and announce the change afterwards. There is at most one entry for a course and
 * content pair after a save of that pair.
 */
#include "app/services/media/media_progress_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/progress/progress_prefs.h"
#include "app/utils/async/clock.h"

#include <QTimeZone>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An entry at or above the completion limit without the completed flag is neither in progress nor
// completed, so the summary counts it nowhere.
bool isInProgress(const MediaProgressEntry &entry)
{
    return !entry.isCompleted && entry.progressPercent > 0
        && entry.progressPercent < MediaProgressService::kCompletedPercent;
}

} // namespace

MediaProgressService::MediaProgressService(Dependencies dependencies)
    : m_store(std::move(dependencies.store))
    , m_clock(dependencies.clock)
{
}

QCoro::Task<PrefsStore> MediaProgressService::prefs()
{
    return progressPrefs::open(m_store);
}

// Elements that are blank, unparsable or lack an id are left out. As saving and clearing write
// back what was read here, such elements disappear from the store with the next write.
QCoro::Task<QList<MediaProgressEntry>> MediaProgressService::readAll()
{
    const PrefsStore store = co_await prefs();
    QList<MediaProgressEntry> entries;
    for (const QString &element : store.getStringList(kStorageKey).value_or(QStringList())) {
        if (element.trimmed().isEmpty())
            continue;
        const std::optional<ordered_json> object = json::parse(element.toStdString());
        if (!object || !object->is_object())
            continue;
        try {
            MediaProgressEntry entry = MediaProgressEntry::fromJson(*object);
            if (!entry.courseId.isEmpty() && !entry.contentId.isEmpty())
                entries.append(std::move(entry));
        } catch (const std::exception &) {
            continue; // an unreadable element is skipped alone
        }
    }
    // Stable, so entries with the same time keep their stored order, in which the later save
    // stands first.
    std::stable_sort(entries.begin(), entries.end(),
        [](const MediaProgressEntry &a, const MediaProgressEntry &b) { return a.updatedAtUtc > b.updatedAtUtc; });
    co_return entries;
}

QCoro::Task<> MediaProgressService::writeAll(QList<MediaProgressEntry> entries)
{
    QStringList texts;
    texts.reserve(entries.size());
    for (const MediaProgressEntry &entry : entries)
        texts.append(json::compactText(entry.toJson()));
    PrefsStore store = co_await prefs();
    progressPrefs::requireWritten(co_await store.setStringList(kStorageKey, texts), kStorageKey);
}

// Cleans and limits the input, then silently ignores an update without ids, of another type or
// without progress. Ids are trimmed before the key is made, so stray spaces do not create a second
// entry.
QCoro::Task<> MediaProgressService::saveProgress(MediaProgressUpdate update)
{
    const QString courseId = update.courseId.trimmed();
    const QString contentId = update.contentId.trimmed();
    const QString contentType = update.contentType.trimmed().toLower();
    const qint64 percent = std::clamp<qint64>(update.progressPercent, 0, 100);
    const qint64 position = std::clamp<qint64>(update.positionSeconds, 0, MediaProgressEntry::kMaxSeconds);
    const qint64 duration = std::clamp<qint64>(update.durationSeconds, 0, MediaProgressEntry::kMaxSeconds);
    if (courseId.isEmpty() || contentId.isEmpty())
        co_return;
    // Compared after trimming and lower-casing, so " Video " is accepted as "video".
    if (contentType != u"audio"_s && contentType != u"video"_s)
        co_return;
    // Merely opening an item must not replace its earlier progress: a stored 40 % survives an
    // update with 0 %.
    if (percent == 0 && !update.isCompleted)
        co_return;

    MediaProgressEntry entry;
    entry.courseId = courseId;
    entry.courseTitle = update.courseTitle.trimmed();
    entry.contentId = contentId;
    entry.contentTitle = update.contentTitle.trimmed();
    entry.contentType = contentType;
    const QString thumbnail = update.thumbnailUrl.value_or(QString()).trimmed();
    if (!thumbnail.isEmpty())
        entry.thumbnailUrl = thumbnail;
    entry.updatedAtUtc = m_clock.nowUtc();
    // At 93 % and 930 of 1000 s without the player's flag, the entry is completed but keeps 93 and
    // 930. With the flag it becomes 100 and 1000.
    entry.isCompleted = update.isCompleted || percent >= kCompletedPercent;
    // Finished by the player: full marks. Finished only by the 90 % rule: the real figures stay.
    entry.progressPercent = update.isCompleted ? 100 : percent;
    entry.positionSeconds = update.isCompleted ? duration : position;
    entry.durationSeconds = duration;

    // storeEntry() awaits between reading and writing. If two saves interleaved there, both would
    // start from the same list and the later write would lose the other's entry. The lambda holds
    // this, so the service must outlive the step.
    QCoro::Task<> step = m_writes.run<void>([this, entry] { return storeEntry(entry); });
    co_await std::move(step);
}

QCoro::Task<> MediaProgressService::storeEntry(MediaProgressEntry entry)
{
    QList<MediaProgressEntry> entries = co_await readAll();
    const QString key = entry.storageKey();
    // Removing the old entry before adding the new one keeps the key unique and replaces the
    // figures, even when the new progress is lower.
    entries.removeIf([&](const MediaProgressEntry &stored) { return stored.storageKey() == key; });
    entries.prepend(std::move(entry));
    // The new entry is in front and the rest are sorted newest first, so the cut drops the oldest.
    if (entries.size() > kMaxEntries)
        entries.resize(kMaxEntries);
    co_await writeAll(std::move(entries));
    // Reached only when writeAll() has completed, so a write that throws announces nothing.
    m_changes.add({});
}

QCoro::Task<QList<MediaProgressEntry>> MediaProgressService::loadEntries(qsizetype maxItems)
{
    QList<MediaProgressEntry> entries = co_await readAll();
    // Zero or a negative number becomes 1, so a non-empty store gives at least one entry.
    const qsizetype limit = std::clamp<qsizetype>(maxItems, 1, kMaxEntries);
    if (entries.size() > limit)
        entries.resize(limit);
    co_return entries;
}

QCoro::Task<std::optional<MediaProgressEntry>> MediaProgressService::loadEntry(QString courseId, QString contentId)
{
    const QString key = MediaProgressEntry::keyOf(courseId, contentId);
    // Looks only among the newest kDefaultWindow entries; one stored further back is answered as
    // none.
    const QList<MediaProgressEntry> entries = co_await loadEntries(kDefaultWindow);
    for (const MediaProgressEntry &entry : entries) {
        if (entry.storageKey() == key)
            co_return entry;
    }
    co_return std::nullopt;
}

// Reads up to the full list and limits only after filtering, so finished entries do not use up
// places meant for unfinished ones. The order stays newest first.
QCoro::Task<QList<MediaProgressEntry>> MediaProgressService::loadContinueWatching()
{
    const QList<MediaProgressEntry> entries = co_await loadEntries(kMaxEntries);
    QList<MediaProgressEntry> unfinished;
    for (const MediaProgressEntry &entry : entries) {
        if (unfinished.size() == kContinueLimit)
            break;
        if (isInProgress(entry))
            unfinished.append(entry);
    }
    co_return unfinished;
}

QCoro::Task<MediaProgressSummary> MediaProgressService::loadSummary()
{
    const QList<MediaProgressEntry> entries = co_await loadEntries(kMaxEntries);
    MediaProgressSummary summary;
    for (const MediaProgressEntry &entry : entries) {
        // In progress and completed exclude each other, so no entry is counted twice. The audio
        // and video counts are parts of the totals beside them.
        if (isInProgress(entry)) {
            ++summary.inProgressCount;
            summary.inProgressAudioCount += entry.isAudio() ? 1 : 0;
            summary.inProgressVideoCount += entry.isVideo() ? 1 : 0;
        } else if (entry.isCompleted) {
            ++summary.completedCount;
            summary.completedAudioCount += entry.isAudio() ? 1 : 0;
            summary.completedVideoCount += entry.isVideo() ? 1 : 0;
        }
    }
    co_return summary;
}

QCoro::Task<> MediaProgressService::clearEntry(QString courseId, QString contentId)
{
    const QString key = MediaProgressEntry::keyOf(courseId, contentId);
    // Goes through m_writes like a save, as it too rewrites the whole list and could otherwise
    // bring back or lose an entry saved meanwhile.
    QCoro::Task<> step = m_writes.run<void>([this, key] { return removeEntry(key); });
    co_await std::move(step);
}

QCoro::Task<> MediaProgressService::removeEntry(QString key)
{
    QList<MediaProgressEntry> entries = co_await readAll();
    const qsizetype removed
        = entries.removeIf([&](const MediaProgressEntry &stored) { return stored.storageKey() == key; });
    // An unknown key causes neither a write nor a change notice, so clearing twice is harmless.
    if (removed == 0)
        co_return;
    co_await writeAll(std::move(entries));
    m_changes.add({});
}
