#pragma once

#include "app/controllers/home/home_search_entry.h"
#include "app/models/articles/article_model.h"
#include "app/models/books/book_model.h"
#include "app/models/courses/course.h"
#include "app/services/home/home_search_article_hit.h"

#include <QList>
#include <QString>
#include <optional>

// The display rules of the search's result tiles and what a tap on a course opens, without widgets.
namespace HomeSearchEntries {

enum class Kind { Book, CurrentAffairs, Article, Video, Audio };

// The accent colour and the icon of a kind.
QColor accentOf(Kind kind);
char16_t iconOf(Kind kind);

// Absent for an absent or blank text; past 140 code units, the first 139 right-trimmed and "…".
std::optional<QString> shorten(const std::optional<QString> &text);
// The parts that are not blank after trimming, joined with " • ".
QString joinMeta(const QList<std::optional<QString>> &parts);

HomeSearchEntry bookEntry(const BookModel &book, std::function<void()> onTap);
HomeSearchEntry articleEntry(
    const ArticleModel &article, const HomeSearchArticleHit &hit, bool currentAffairs, std::function<void()> onTap);
HomeSearchEntry mediaEntry(const Course &course, bool audio, std::function<void()> onTap);

// Where an artwork comes from: none (the fallback, without any request), the shipped assets or the network.
struct ArtworkSource {
    enum class Origin { Fallback, Asset, Network };
    Origin origin = Origin::Fallback;
    QString address;
};
// The prefix test is case-sensitive and takes "http://", "https://" and "assets/"; a plain-http address is then
// fetched over https.
ArtworkSource artworkSource(const std::optional<QString> &imageUrl);

// The published lessons: standalone ones by order, then each section's by the sections' order.
QList<CourseContent> flattenContents(const Course &course);
QList<CourseContent> buildPlayableContents(const Course &course);

// An audio course opens its detail screen; a video course its first playable lesson, else its detail screen.
struct CourseOpening {
    enum class Screen { Detail, LessonPlayer };
    Screen screen = Screen::Detail;
    QList<CourseContent> playlist;
    std::optional<QString> thumbnailUrl;
};
CourseOpening courseOpening(const Course &course, bool audio);

} // namespace HomeSearchEntries
