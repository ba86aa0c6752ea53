/*
 * Loads an author's profile, then the media that belongs to it, and derives from both what the
 * screen displays. loadProfile starts the current-user refresh on the side, obtains a book list,
 * fetches the profile and, on success, starts loadMedia. Each wait is followed by a check that the
 * controller still exists and is not disposed, and answers are stored only if their generation
 * number is still current. Failures end up as error texts beside the data already held, so the
 * derived getters must cope with a profile and an error at the same time.
 */
#include "app/controllers/authors/author_profile_controller.h"

#include "app/controllers/authors/author_profile_texts.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool isNonBlank(const std::optional<QString> &text)
{
    // Text made only of whitespace counts as blank, the same as no text.
    return text && !text->trimmed().isEmpty();
}

} // namespace

AuthorProfileController::AuthorProfileController(
    AuthorProfileSources sources, AuthorProfileOpening opening, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_opening(std::move(opening))
{
}

AuthorProfileController::~AuthorProfileController()
{
    m_disposed = true;
}

// The tasks passed here are not awaited by the controller, so each one has to report its outcome
// through members and changed().
void AuthorProfileController::start(QCoro::Task<> task)
{
    if (m_sources.start)
        m_sources.start(std::move(task));
    else
        GlobalErrorHandler::startGuarded(std::move(task));
}

void AuthorProfileController::initState()
{
    start(loadProfile(false));
}

QCoro::Task<> AuthorProfileController::loadProfile(bool forceRefresh)
{
    QPointer self = this;
    const quint64 generation = ++m_profileGeneration;
    ++m_mediaGeneration; // a media load still running is ignored
    m_loading = true;
    // The media load just superseded returns before it clears this flag, so it is cleared here;
    // otherwise the media section would look busy until another media load finished.
    m_mediaLoading = false;
    m_error.reset();
    emit changed();
    // Runs alongside the profile load and carries its generation, so a slow user answer from an
    // earlier load is dropped.
    start(refreshCurrentUser(generation));

    const AuthorProfileSources sources = m_sources; // the screen may go while this waits
    QList<BookModel> books = m_opening.books;
    // Books handed over by the opener spare the library call. If the library fails, the profile is
    // still requested, with an empty list.
    if (books.isEmpty()) {
        try {
            QCoro::Task<QList<BookModel>> listing = sources.libraryBooks();
            books = co_await std::move(listing);
        } catch (const std::exception &) {
            books.clear();
        }
        if (!self || m_disposed)
            co_return;
    }
    std::optional<AuthorProfileResponse> profile;
    try {
        QCoro::Task<AuthorProfileResponse> fetching = sources.fetchProfile(m_opening.authorName, books, forceRefresh);
        profile = co_await std::move(fetching);
    } catch (const std::exception &) {
    }
    if (!self || m_disposed || generation != m_profileGeneration)
        co_return; // closed meanwhile, or a newer load owns the answer
    if (!profile) {
        m_error = AuthorProfileTexts::loadFailed; // a profile already shown stays
        m_loading = false;
        emit changed();
        co_return;
    }
    // Stored together with the profile, so toBookModel looks items up in the same books the
    // profile was requested with.
    m_books = books;
    m_profile = profile;
    m_loading = false;
    emit changed();
    start(loadMedia(*profile));
}

QCoro::Task<> AuthorProfileController::loadMedia(AuthorProfileResponse profile)
{
    QPointer self = this;
    const quint64 generation = ++m_mediaGeneration;
    m_mediaLoading = true;
    m_mediaError.reset();
    emit changed();
    // Copied into the coroutine's frame, so the function object stays valid if the controller is
    // destroyed during the wait.
    const auto fetch = m_sources.fetchMedia;
    std::optional<QList<UploadedMediaItem>> media;
    try {
        QCoro::Task<QList<UploadedMediaItem>> fetching = fetch(std::move(profile));
        media = co_await std::move(fetching);
    } catch (const std::exception &) {
    }
    if (!self || m_disposed || generation != m_mediaGeneration)
        co_return;
    m_mediaLoading = false;
    if (media)
        m_media = *media;
    else
        m_mediaError = AuthorProfileTexts::mediaFailed; // the earlier list stays
    emit changed();
}

QCoro::Task<> AuthorProfileController::refreshCurrentUser(quint64 generation)
{
    QPointer self = this;
    const auto ask = m_sources.currentUser;
    if (!ask)
        co_return;
    std::optional<UserModel> user;
    try {
        QCoro::Task<std::optional<UserModel>> asking = ask();
        user = co_await std::move(asking);
    } catch (const std::exception &) {
        co_return; // the user is only a detail of the page
    }
    // Checked against the profile's generation, as this refresh has no counter of its own.
    if (!self || m_disposed || generation != m_profileGeneration)
        co_return;
    m_currentUser = user;
    emit changed();
}

AuthorProfileController::Body AuthorProfileController::body() const
{
    // The profile is tested before the error because both can be set after a failed reload. The
    // failure body therefore appears only when no profile was ever stored.
    if (m_profile)
        return Body::Profile; // a failed reload keeps the profile shown
    if (m_error)
        return Body::Failure;
    return Body::Loading;
}

QString AuthorProfileController::title() const
{
    return m_profile ? m_profile->name : m_opening.authorName;
}

void AuthorProfileController::selectTab(const QString &key)
{
    m_selectedTab = key;
    emit changed();
}

bool AuthorProfileController::shows(const QString &key) const
{
    return m_selectedTab == kAllTab || m_selectedTab == key;
}

QList<AuthorProfileController::Tab> AuthorProfileController::tabs() const
{
    // Before a profile is loaded the "all" tab stands alone. The media tab's count includes
    // m_media, so its label can change again when the media load ends, which is why callers need
    // to re-read the tabs after changed().
    QList<Tab> tabs {{kAllTab, AuthorProfileTexts::allTab}};
    if (!m_profile)
        return tabs;
    tabs += Tab {kWorksTab, AuthorProfileTexts::counted(AuthorProfileTexts::worksTitle, m_profile->totalWorksCount())};
    tabs += Tab {kBiographyTab,
        AuthorProfileTexts::counted(AuthorProfileTexts::biographyTab, m_profile->biographySections.size())};
    for (const AuthorMaterialKind kind : authorMaterialKinds::kAll) {
        tabs += Tab {authorMaterialKinds::key(kind),
            AuthorProfileTexts::counted(authorMaterialKinds::title(kind), materialCount(kind))};
    }
    return tabs;
}

QList<AuthorProfileController::Stat> AuthorProfileController::stats() const
{
    if (!m_profile)
        return {};
    return {{m_profile->authoredBooks.size(), AuthorProfileTexts::booksStat},
        {m_profile->stories().size(), AuthorProfileTexts::storiesStat},
        {m_profile->materials().size(), AuthorProfileTexts::materialsStat},
        {materialCount(AuthorMaterialKind::Media), AuthorProfileTexts::mediaStat}};
}

QList<AuthorArticleItem> AuthorProfileController::materialsOf(AuthorMaterialKind kind) const
{
    QList<AuthorArticleItem> result;
    if (!m_profile)
        return result;
    for (const AuthorArticleItem &item : m_profile->materials()) {
        if (item.materialKind() == kind)
            result += item;
    }
    return result;
}

QList<AuthorWebMaterial> AuthorProfileController::webMaterialsOf(AuthorMaterialKind kind) const
{
    return m_profile ? m_profile->webMaterialsOf(kind) : QList<AuthorWebMaterial>();
}

qint64 AuthorProfileController::materialCount(AuthorMaterialKind kind) const
{
    if (!m_profile)
        return 0;
    // Two materials and one web material of a kind give 3. For media, four loaded items raise that
    // to 7; for articles, five research books raise it to 8.
    qint64 count = materialsOf(kind).size() + webMaterialsOf(kind).size();
    if (kind == AuthorMaterialKind::Media)
        count += m_media.size();
    if (kind == AuthorMaterialKind::Article)
        count += m_profile->researchBooksAboutAuthor.size();
    return count;
}

bool AuthorProfileController::showsEmptyNote(AuthorMaterialKind kind) const
{
    if (materialCount(kind) != 0)
        return false;
    // For media, a count of zero proves nothing while the load is running or after it failed, so
    // the note waits for a load that ended well.
    return kind != AuthorMaterialKind::Media || (!m_mediaLoading && !m_mediaError);
}

std::optional<QString> AuthorProfileController::portraitUrl() const
{
    if (m_profile && isNonBlank(m_profile->avatarUrl))
        return m_profile->avatarUrl;
    if (isNonBlank(m_opening.initialAvatarUrl))
        return m_opening.initialAvatarUrl;
    return std::nullopt;
}

BookModel AuthorProfileController::toBookModel(const AuthorBookItem &item) const
{
    // The first record with the same id wins. It is returned whole, so none of the item's fields
    // are merged into it.
    for (const BookModel &book : m_books) {
        if (book.id == item.id)
            return book;
    }
    BookModel book;
    book.id = item.id;
    book.title = item.title;
    book.author = item.author;
    book.description = item.description;
    book.categoryId = item.categoryId;
    book.thumbnailUrl = item.thumbnailUrl;
    book.coverUrl = item.coverUrl;
    // The item supplies no values for the fields from here on, so they get neutral ones: active,
    // not deleted and not downloaded.
    book.updatedAt = 0;
    book.deleted = false;
    book.isDownloaded = false;
    book.isActive = true;
    book.createdAt = QString();
    return book;
}

ArticleModel AuthorProfileController::toArticleModel(const AuthorArticleItem &item)
{
    ArticleModel article;
    article.id = item.id;
    article.title = item.title;
    article.summary = item.summary;
    article.thumbnailUrl = item.thumbnailUrl;
    article.author = item.author;
    article.articleType = item.articleType;
    article.viewCount = item.viewCount;
    article.isFeatured = false;
    article.isSpecial = false;
    article.isActive = true;
    return article;
}

std::optional<QUrl> AuthorProfileController::externalUrl(const QString &text)
{
    // Strict parsing rejects malformed text, where the default tolerant mode would try to repair
    // it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString AuthorProfileController::mediaLabel(const UploadedMediaItem &item)
{
    // Anything other than exactly "audio" is labelled as video, including an empty or unknown
    // type.
    return item.mediaType == u"audio"_s ? AuthorProfileTexts::audio : AuthorProfileTexts::video;
}

int AuthorProfileController::booksGridColumns(double width)
{
    // Comparing NaN with 360 gives false, so without the explicit test such a width would fall to
    // 2 columns.
    return std::isnan(width) || width >= 360 ? 3 : 2;
}

double AuthorProfileController::booksGridTileWidth(double width, int columns)
{
    // There is one gap fewer than there are columns: a width of 360 with 3 columns gives (360 -
    // 24) / 3 = 112. The column count must not be zero.
    return (width - 12.0 * (columns - 1)) / columns;
}

double AuthorProfileController::booksGridCoverHeight(double tileWidth)
{
    // A tile 112 wide gets a cover of 151.2. At 80 the product is 108 and is raised to 110; at 160
    // it is 216 and is cut to 200.
    return std::clamp(1.35 * tileWidth, 110.0, 200.0);
}
