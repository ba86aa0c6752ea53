#include "app/shell/navigator_destinations.h"

#include "app/screens/articles/article_reader_screen.h"
#include "app/screens/articles/special_articles_screen.h"
#include "app/screens/authors/author_profile_screen.h"
#include "app/screens/books/book_downloading_animation_screen.h"
#include "app/screens/bookshelf/bookshelf_screen.h"
#include "app/screens/home/home_search_opener.h"
#include "app/screens/reader/word_viewer_opener.h"
#include "app/screens/support/admin_support_inbox_screen.h"
#include "app/screens/support/support_chat_screen.h"
#include "app/shell/pending_screen_page.h"

using namespace Qt::StringLiterals;

NavigatorDestinations::NavigatorDestinations(
    QWidget *context, Clock &clock, std::optional<SupportScreenContext> support)
    : m_context(context)
    , m_clock(clock)
    , m_support(std::move(support))
{
}

QCoro::Task<> NavigatorDestinations::openBookReader(BookModel book)
{
    if (!m_context)
        co_return;
    QCoro::Task<> reading = openWordViewer(m_context, m_clock, std::move(book));
    co_await std::move(reading);
}

QCoro::Task<> NavigatorDestinations::openBookDownload(BookModel book)
{
    if (!m_context)
        co_return;
    QCoro::Task<> downloading = BookDownloadingAnimationScreen::open(m_context, m_clock, std::move(book));
    co_await std::move(downloading);
}

QCoro::Task<> NavigatorDestinations::openSupportInbox()
{
    if (!m_context)
        co_return;
    if (!m_support) {
        QCoro::Task<> pending = openPending(u"AdminSupportInboxScreen"_s);
        co_await std::move(pending);
        co_return;
    }
    QCoro::Task<> opening = AdminSupportInboxScreen::open(m_context, *m_support);
    co_await std::move(opening);
}

QCoro::Task<> NavigatorDestinations::openSupportChat(std::optional<QString> ownerId)
{
    if (!m_context)
        co_return;
    if (!m_support) {
        QCoro::Task<> pending = openPending(u"SupportChatScreen"_s);
        co_await std::move(pending);
        co_return;
    }
    QCoro::Task<> opening = SupportChatScreen::open(m_context, *m_support, std::move(ownerId));
    co_await std::move(opening);
}

QCoro::Task<> NavigatorDestinations::openArticleEditor()
{
    return openPending(u"ArticleEditorScreen"_s);
}

QCoro::Task<> NavigatorDestinations::openBookshelf(BookshelfOpening opening)
{
    if (!m_context)
        co_return;
    QCoro::Task<> shelf = BookshelfScreen::open(m_context, m_clock, std::move(opening));
    co_await std::move(shelf);
}

QCoro::Task<> NavigatorDestinations::openArticle(ArticleModel article)
{
    if (!m_context)
        co_return;
    QCoro::Task<> reading = openArticleReader(m_context, m_clock, {.article = std::move(article)});
    co_await std::move(reading);
}

QCoro::Task<> NavigatorDestinations::openSpecialArticles(QString family)
{
    if (!m_context)
        co_return;
    Clock *clock = &m_clock;
    SpecialArticlesScreen::ArticleOpener openArticle = [clock](QWidget *context, ArticleModel article) {
        return openArticleReader(context, *clock, {.article = std::move(article)});
    };
    QCoro::Task<> listing
        = SpecialArticlesScreen::open(m_context, m_clock, {}, std::move(family), std::move(openArticle));
    co_await std::move(listing);
}

QCoro::Task<> NavigatorDestinations::openAuthorProfile(QString authorName)
{
    QCoro::Task<> opened = openAuthorProfileWith(AuthorProfileOpening {std::move(authorName)});
    co_await std::move(opened);
}

QCoro::Task<> NavigatorDestinations::openAuthorProfileWith(AuthorProfileOpening opening)
{
    if (!m_context)
        co_return;
    QCoro::Task<> opened = AuthorProfileScreen::open(m_context, m_clock, std::move(opening));
    co_await std::move(opened);
}

QCoro::Task<> NavigatorDestinations::openCourse(Course, bool)
{
    return openPending(u"CourseDetailScreen"_s);
}

QCoro::Task<> NavigatorDestinations::openUpload(UploadedMediaItem upload, std::optional<QString>, QString)
{
    return openPending(upload.mediaType == u"audio"_s ? u"MediaAudioPlayerScreen"_s : u"MediaVideoPlayerScreen"_s);
}

QCoro::Task<> NavigatorDestinations::openMediaHub(MediaHubOpening)
{
    return openPending(u"MediaHubScreen"_s);
}

QCoro::Task<> NavigatorDestinations::openUnifiedSearch()
{
    if (!m_context)
        co_return;
    QCoro::Task<> opening = openHomeSearch(m_context, m_clock);
    co_await std::move(opening);
}

QCoro::Task<> openAuthorProfilePage(QWidget *context, Clock &clock, QString authorName)
{
    NavigatorDestinations destinations(context, clock);
    QCoro::Task<> opening = destinations.openAuthorProfile(std::move(authorName));
    co_await std::move(opening);
}

QCoro::Task<> openArticleReader(QWidget *context, Clock &clock, ArticleReaderState::Opening opening)
{
    Clock *authorClock = &clock;
    ArticleReaderScreen::AuthorOpener openAuthor = [authorClock](QWidget *page, QString authorName) {
        return openAuthorProfilePage(page, *authorClock, std::move(authorName));
    };
    QCoro::Task<> reading = ArticleReaderScreen::open(context, clock, std::move(opening), std::move(openAuthor));
    co_await std::move(reading);
}

QCoro::Task<> NavigatorDestinations::openPending(QString screenName)
{
    if (!m_context)
        co_return;
    QCoro::Task<> opening = PendingScreenPage::open(m_context, std::move(screenName));
    co_await std::move(opening);
}
