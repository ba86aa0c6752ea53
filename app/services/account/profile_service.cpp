/*
 * Collects the account's courses, books, likes, favourites and request quota, reduces them to
 * counts and limits, and keeps a JSON copy under one key of the key-value store. Each fetch goes
 * through a wrapper that turns an exception into an absent value, so the reduction works on
 * fallbacks instead of errors. One store lookup serves both the write after a fetch and the later
 * read of the cached copy, so the two meet in the same store.
 */
#include "app/services/account/profile_service.h"

#include "app/services/account/user_service.h"
#include "app/services/books/book_service.h"
#include "app/services/courses/course_service.h"
#include "app/storage/kv_store.h"
#include "app/storage/prefs_store.h"

#include <QDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

// Each raw pointer is set from the owned member and not from the parameter, which has been moved
// from by then. This relies on the header declaring each owning member ahead of its pointer, as
// members are initialised in declaration order.
ProfileService::ProfileService(std::unique_ptr<CourseService> courses, std::unique_ptr<BookService> books,
    std::unique_ptr<UserService> user, std::shared_ptr<KvStore> preferences)
    : m_ownedCourses(std::move(courses))
    , m_courses(m_ownedCourses ? m_ownedCourses.get() : &CourseService::instance())
    , m_ownedBooks(std::move(books))
    , m_books(m_ownedBooks ? m_ownedBooks.get() : &BookService::instance())
    , m_ownedUser(std::move(user))
    , m_user(m_ownedUser ? m_ownedUser.get() : &UserService::instance())
    , m_preferences(std::move(preferences))
{
}

// Defaulted here rather than in the header, because the unique_ptr members need the complete
// service types to delete them.
ProfileService::~ProfileService() = default;

// Reaches just the services handed to the constructor; a borrowed application-wide instance is
// left running for its other users.
void ProfileService::dispose()
{
    if (m_ownedCourses)
        m_ownedCourses->dispose();
    if (m_ownedBooks)
        m_ownedBooks->dispose();
    if (m_ownedUser)
        m_ownedUser->dispose();
}

// The operation is already running when it is passed in, and this waits for its end. Where T is
// itself an optional the result has two levels: an outer none means an exception, an inner none an
// answer without a value.
template<typename T>
QCoro::Task<std::optional<T>> ProfileService::safe(QCoro::Task<T> operation, QString label)
{
    try {
        T value = co_await std::move(operation);
        co_return value;
    } catch (const std::exception &error) {
        // A restricted account lands here too: the profile shows what it has rather than failing.
        qDebug().noquote() << label + u": "_s + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

// Accepts a JSON integer or a text holding a decimal one: 50 and " 50 " both give 50, while 50.5,
// "50.5", null and a missing key give none.
std::optional<qint64> ProfileService::parseIntField(const std::optional<ordered_json> &reply, std::string_view key)
{
    if (!reply || !reply->is_object())
        return std::nullopt;
    const auto it = reply->find(key);
    if (it == reply->end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

// The tests run from the strongest sign to the weakest, and one hit is enough: percentage 0 with
// fraction 0.4 counts through the fraction. By the last test the percentage can only be 0 or 100,
// so a last-read date counts for a book at 0 and not for one at 100.
bool ProfileService::isBookReadingNow(const BookModel &book)
{
    const qint64 percent = std::clamp<qint64>(book.progressPercentage, 0, 100);
    if (percent >= 1 && percent <= 99)
        return true;
    // A NaN or infinite fraction is taken as 0, so it cannot count as progress.
    const double fraction = std::isfinite(book.readingProgress) ? std::clamp(book.readingProgress, 0.0, 1.0) : 0.0;
    if (fraction > 0.0 && fraction < 1.0)
        return true;
    if (book.readingStatus == 1)
        return true;
    return book.lastReadDate && !book.lastReadDate->trimmed().isEmpty() && percent < 100;
}

QCoro::Task<ProfileOverview> ProfileService::fetchOverview()
{
    // All five start here, before the first wait, so the whole takes as long as the slowest source.
    auto courses = safe(m_courses->getMyCourses(), u"Failed to load purchased courses"_s);
    auto books = safe(m_books->getMyBooks(), u"Failed to load purchased books"_s);
    auto likes = safe(m_user->getLikes(), u"Failed to load likes"_s);
    auto favorites = safe(m_user->getFavorites(), u"Failed to load favorites"_s);
    auto quota = safe(m_user->getDeepSeekUsage(), u"Failed to load DeepSeek quota"_s);

    const QList<Course> courseList = (co_await std::move(courses)).value_or(QList<Course>());
    const QList<BookModel> bookList = (co_await std::move(books)).value_or(QList<BookModel>());
    const ordered_json likeList = (co_await std::move(likes)).value_or(ordered_json::array());
    const ordered_json favoriteList = (co_await std::move(favorites)).value_or(ordered_json::array());
    // Flattens the two optional levels: a failed request and an answer without a value both become
    // none.
    const std::optional<ordered_json> quotaReply = (co_await std::move(quota)).value_or(std::nullopt);

    ProfileOverview overview;
    overview.purchasedCourseCount = courseList.size();
    overview.purchasedBookCount = bookList.size();
    overview.readingBookCount = std::count_if(bookList.begin(), bookList.end(), &ProfileService::isBookReadingNow);
    overview.likedCount = likeList.is_array() ? qint64(likeList.size()) : 0;
    overview.favoritedCount = favoriteList.is_array() ? qint64(favoriteList.size()) : 0;
    // The second name is tried when the first yields no integer. A limit of 0 is a found value, so
    // it stays 0 and the second name is not asked.
    overview.deepSeekLimit = parseIntField(quotaReply, "dailyLimit");
    if (!overview.deepSeekLimit)
        overview.deepSeekLimit = parseIntField(quotaReply, "limit");
    overview.deepSeekRemaining = parseIntField(quotaReply, "remaining");
    if (!overview.deepSeekRemaining)
        overview.deepSeekRemaining = parseIntField(quotaReply, "remainingRequests");
    if (quotaReply && quotaReply->is_object())
        overview.deepSeekRaw = *quotaReply;

    // One source with content is enough to store: four empty lists beside a quota reply still
    // replace the cached copy, with zero counts.
    const bool everySourceEmpty
        = courseList.isEmpty() && bookList.isEmpty() && likeList.empty() && favoriteList.empty() && !quotaReply;
    if (!everySourceEmpty) {
        QCoro::Task<std::shared_ptr<KvStore>> opening = store();
        std::shared_ptr<KvStore> target = co_await std::move(opening);
        // Not waited for: the result is the caller's at once; the write ends on its own and logs its failure.
        if (target)
            cacheOverview(std::move(target), overview);
    }
    co_return overview;
}

QCoro::Task<std::shared_ptr<KvStore>> ProfileService::store()
{
    if (m_preferences) {
        std::shared_ptr<KvStore> shared = m_preferences; // QCoro would move from the member itself
        co_return shared;
    }
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    const PrefsStore prefs = co_await std::move(opening);
    co_return prefs.sharedStore();
}

// Static and given its arguments by value, so the write can outlast both the caller's frame and
// the service.
QCoro::Task<> ProfileService::cacheOverview(std::shared_ptr<KvStore> store, ProfileOverview overview)
{
    try {
        QCoro::Task<bool> writing = store->setString(kCacheKey, json::compactText(overview.toJson()));
        if (!co_await std::move(writing))
            qDebug().noquote() << u"Failed to cache profile overview: the store refused it"_s;
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Failed to cache profile overview: "_s + QString::fromUtf8(error.what());
    }
}

QCoro::Task<std::optional<ProfileOverview>> ProfileService::loadCachedOverview()
{
    try {
        QCoro::Task<std::shared_ptr<KvStore>> opening = store();
        const std::shared_ptr<KvStore> source = co_await std::move(opening);
        const std::optional<QString> text = source ? source->getString(kCacheKey) : std::nullopt;
        if (!text || text->trimmed().isEmpty())
            co_return std::nullopt;
        const std::optional<ordered_json> root = json::parse(text->toStdString());
        if (!root || !root->is_object())
            co_return std::nullopt;
        // Converted inside the try block, so an exception from a stored object of an unexpected
        // shape ends as no cached overview.
        co_return ProfileOverview::fromJson(*root);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Failed to load cached profile overview: "_s + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}
