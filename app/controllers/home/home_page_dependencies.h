#pragma once

#include "app/models/account/user_model.h"
#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/offline_snapshots/bookshelf_snapshot_update.h"
#include "app/models/offline_snapshots/home_snapshot_data.h"
#include "app/models/offline_snapshots/home_snapshot_update.h"
#include "app/models/progress/book_continue_reading_entry.h"
#include "app/models/recommendations/recommendation_feed_result.h"
#include "app/models/recommendations/recommended_course.h"
#include "app/utils/async/single_subscription_stream.h"
#include "app/utils/async/subscription.h"

#include <QMap>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Destinations;
class MediaBookSummaryService;

// What the home page's controller and its row loaders are given: the sources, sinks and listeners of the page.

using HomePageWork = std::function<QCoro::Task<>()>;
using HomePageListen = std::function<Subscription(std::function<void()>)>;
using HomeBookStream = SingleSubscriptionStream<QList<BookModel>>;
using HomeCategoryStream = SingleSubscriptionStream<QList<BookCategory>>;

// What the rows load and keep; an empty function does nothing.
struct HomePageLoads {
    HomePageWork recommendations;
    HomePageWork categories;
    HomePageWork books;
    HomePageWork articles;
    HomePageWork stories;
    HomePageWork currentAffairs;
    // Started by each cycle outside the queue (the rows' own queues itself as "media").
    HomePageWork mediaBookSummaries;
    // The stored summaries, read by the start-up's local step.
    HomePageWork cachedMediaBookSummaries;
    HomePageWork continueReading;
    // On a long resume: the article rows from the stored snapshot.
    HomePageWork cachedArticles;
    // After a local article action: hides articles read far enough.
    HomePageWork articleVisibility;
    // The watchers' cover test (none: every book can be shown) and home order (none: as given).
    std::function<bool(const BookModel &)> coverPresentable;
    std::function<QList<BookModel>(QList<BookModel>)> orderBooks;
    // Keep a non-empty watched list in the home and bookshelf snapshots.
    std::function<void(const QList<BookModel> &, const QStringList &recommendedBookIds)> saveBooks;
    std::function<void(const QList<BookCategory> &)> saveCategories;
};

struct HomePageSupport {
    // Starts the support and reading-reminder services (each once per process).
    std::function<void()> start;
    // Binds the support and reading-reminder services to the user, none for a guest.
    std::function<void(const std::optional<UserModel> &)> bindUser;
    std::function<Subscription(std::function<void(std::optional<QString>)>)> listenOpenRequests;
    std::function<Subscription(std::function<void(QMap<QString, QString>)>)> listenReadingOpenRequests;
    // After the first frame: re-delivers opens that came before anybody listened.
    std::function<void()> flushPendingOpens;
};

struct HomePageAccount {
    std::function<QCoro::Task<std::optional<UserModel>>()> loadLocalUser;
    std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
    HomePageListen listenSessionChanges;
    // The interest log's owner: the user's id, "guest" without one.
    std::function<void(const QString &)> setInterestOwner;
    HomePageWork refreshPreferences;
    std::function<QCoro::Task<QList<BookContinueReadingEntry>>(QString ownerId)> continueReadingOf;
    std::function<QCoro::Task<>(BookModel book, QString source)> trackBookOpen;
};

// What the rows read and write: the article, book, recommendation, snapshot and cache services, and the
// page's snack bars and dialog. An empty function is a source that has nothing (reads answer empty, writes and
// caches do nothing).
struct HomePageRows {
    // An article list: take, the category slug and the type (each optional).
    std::function<QCoro::Task<QList<ArticleModel>>(
        int take, std::optional<QString> categorySlug, std::optional<QString> type)>
        fetchArticles;
    // Articles read past 90 %.
    std::function<QCoro::Task<QSet<QString>>()> loadHiddenArticleIds;
    HomePageWork ensureInterestLoaded;
    std::function<QStringList(const QList<ArticleModel> &, const QList<BookModel> &, const QList<BookCategory> &)>
        localRecommendedArticleIds;
    std::function<QCoro::Task<HomeSnapshotData>()> readHomePreview;
    std::function<void(HomeSnapshotUpdate)> saveHomeSnapshot;
    std::function<void(BookshelfSnapshotUpdate)> saveBookshelfSnapshot;
    // One article's thumbnail into the picture cache: true when a new local copy was stored.
    std::function<QCoro::Task<bool>(ArticleModel)> cacheThumbnailForArticle;
    // Fetches in full up to `details` articles of the seeds and of the newest `pool` ones.
    std::function<QCoro::Task<>(QList<ArticleModel> seeds, int details, int pool, QStringList recommendedIds)>
        prefetchArticleBodies;
    // Asks the server for the categories; new ones reach the page through the categories watcher.
    std::function<QCoro::Task<>()> refreshCategories;

    std::function<QCoro::Task<QList<BookModel>>()> fetchNewestBooks;
    std::function<QCoro::Task<>(QList<BookModel>)> mergeIncomingBooks;
    std::function<QCoro::Task<>(BookModel)> cacheCoverForBook;
    std::function<QCoro::Task<std::optional<QString>>(QString bookId)> localCoverPathForBook;
    std::function<QCoro::Task<QList<BookModel>>(QStringList ids)> getBooksByIds;
    std::function<bool(const QString &path)> fileExists;
    std::function<QCoro::Task<std::optional<RecommendationFeedResult>>()> fetchDailyFeed;

    std::function<QCoro::Task<std::optional<QString>>()> detectCountryCode;
    std::function<QCoro::Task<>(QList<BookModel>, int limit)> cacheMissingCovers;
    std::function<QCoro::Task<int>(QList<ArticleModel>, int limit)> cacheMissingThumbnails;
    // Loads one picture into the image cache; throws when it cannot even start.
    std::function<QCoro::Task<>(QString url)> prefetchImage;
    // The site's base for relative picture paths.
    std::function<QString()> siteBase;
    std::function<void(bool error, QString text)> showSnack;
    // The bundle's question: download every book of the bookshelf too?
    std::function<QCoro::Task<bool>()> askBundleDownload;

    // The page's own summary loader; none: no summaries.
    std::shared_ptr<MediaBookSummaryService> mediaBookSummaries;
    std::function<QCoro::Task<>(RecommendedCourse, QString contentType, QString source)> trackCourseOpen;
    std::function<void(const QString &summaryId)> recordMediaSummary;
};

struct HomePageDependencies {
    // Completes at the end of the next frame (one is asked for when none is due).
    std::function<QCoro::Task<>()> frameEnd;
    // The start-up's offline home preview.
    HomePageWork localPreview;
    // The local catalogue's bootstrap; the watchers start after it.
    HomePageWork bootstrapCatalog;
    HomePageWork fetchContact;
    HomePageWork warmArticleIndex;
    HomePageWork region;
    std::function<QCoro::Task<>(bool force)> checkForUpdates;
    std::function<std::shared_ptr<HomeBookStream>()> watchHomeBooks;
    std::function<std::shared_ptr<HomeCategoryStream>()> watchCategories;
    HomePageListen listenContinueReadingChanges;
    HomePageListen listenLocalActions;
    // Where the page's opens go; none opens nothing.
    Destinations *destinations = nullptr;
    HomePageSupport support;
    HomePageAccount account;
    // Given loads take the place of the rows' own.
    HomePageLoads loads;
    HomePageRows rows;
};

// Hands the update to the home snapshot when the page keeps one.
inline void saveHomeSnapshotIfKept(const HomePageRows &rows, HomeSnapshotUpdate update)
{
    if (rows.saveHomeSnapshot)
        rows.saveHomeSnapshot(std::move(update));
}
