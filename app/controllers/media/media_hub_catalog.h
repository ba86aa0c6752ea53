#pragma once

#include "app/models/courses/course.h"
#include "app/models/media/media_category_option.h"
#include "app/models/media/uploaded_media_item.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One card of the media hub: a course or an upload, with its texts, category, badges and actions.
struct MediaCatalogEntry {
    // "course_" or "upload_" followed by the source's identifier.
    QString id {};
    QString sourceId {};
    // "audio" or "video".
    QString mediaType = QStringLiteral("video");
    QString title {};
    QString metaLine {};
    std::optional<QString> description {};
    QString categoryKey {};
    QString categoryLabel {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QByteArray> thumbnailBytes {};
    QStringList badges {};
    QDateTime sortDate {};
    bool isPlayable = false;
    QString actionLabel {};
    std::function<void()> onOpen {};
    std::function<void()> onDelete {};
};

// The rules that turn the hub's courses and uploads into catalogue entries; no widgets, no state.
namespace MediaHubCatalog {

inline constexpr int kUnranked = 1048576;

// Whitespace runs become one blank; longer than `maxLength` is cut to maxLength - 1 characters and "…".
std::optional<QString> shortenText(const std::optional<QString> &text, int maxLength = 110);
// "Just now", "5 min ago", "1 hour ago", "3 days ago" from `nowUtc`.
std::optional<QString> formatRelativeAge(const std::optional<QDateTime> &time, const QDateTime &nowUtc);
// 1500 "1.5K", 15000 "15K", 1000000 "1.0M".
QString formatCompactCount(qint64 count);
QString normalizeCategoryKey(const QString &text);
QString mediaCategoryKey(const MediaCategoryOption &option);

std::optional<MediaCategoryOption> defaultConfiguredCategory(
    const QList<MediaCategoryOption> &categories, const QString &mediaType);
std::optional<MediaCategoryOption> matchConfiguredCategory(const QList<MediaCategoryOption> &categories,
    const std::optional<QString> &label, const QString &mediaType, std::optional<int> categoryId = std::nullopt);

bool isMusicCourse(const Course &course);
QString resolveCourseCategoryLabel(const Course &course);
QString resolveUploadedCategoryLabel(const UploadedMediaItem &item);
QString courseMetaLine(const Course &course, const QDateTime &nowUtc);
std::optional<QString> uploadedStatusSummary(const UploadedMediaItem &item);
QString uploadedMetaLine(const UploadedMediaItem &item, const QDateTime &nowUtc);
QStringList uploadedBadges(const UploadedMediaItem &item);
bool isAdminOnlyPlatformBadge(const QString &badge);
QStringList visibleUploadedBadges(const UploadedMediaItem &item, bool canSeePlatformNames);

// The entries without their actions; the hub adds them.
MediaCatalogEntry courseEntry(const Course &course, const QList<MediaCategoryOption> &categories,
    const QDateTime &nowUtc);
MediaCatalogEntry uploadEntry(const UploadedMediaItem &item, const QList<MediaCategoryOption> &categories,
    const std::optional<QString> &countryCode, bool canSeePlatformNames, const QDateTime &nowUtc);

int recommendationRank(const QString &id, const QStringList &recommendedIds);
// By recommendation rank, then newest first, then title in lower case.
void sortEntries(QList<MediaCatalogEntry> &entries, const QStringList &recommendedIds);
// Only the entries whose id is one of the book summaries' ids, in order.
QList<MediaCatalogEntry> filterBookSummaries(
    const QList<MediaCatalogEntry> &entries, const QList<Course> &courses, const QList<UploadedMediaItem> &uploads);

} // namespace MediaHubCatalog
