/*
 * Opens the pages that the home area leads to, starting from one stored context widget. The book
 * reader also gets the clock and the book, while the four other openings only hand a fixed screen
 * name to one shared helper.
 */
#include "app/screens/home/navigator_home_destinations.h"

#include "app/screens/reader/word_viewer_opener.h"
#include "app/widgets/shell/pending_screen_page.h"

using namespace Qt::StringLiterals;

NavigatorHomeDestinations::NavigatorHomeDestinations(QWidget *context, Clock &clock)
    : m_context(context)
    , m_clock(clock)
{
}

QCoro::Task<> NavigatorHomeDestinations::openBookReader(BookModel book)
{
    if (!m_context)
        co_return;
    QCoro::Task<> reading = openWordViewer(m_context, m_clock, std::move(book));
    co_await std::move(reading);
}

QCoro::Task<> NavigatorHomeDestinations::openBookDownload(BookModel)
{
    // The helper's task is returned as it is, so no second coroutine is set up; the book passed in
    // plays no part.
    return openPending(u"BookDownloadingAnimationScreen"_s);
}

QCoro::Task<> NavigatorHomeDestinations::openSupportInbox()
{
    return openPending(u"AdminSupportInboxScreen"_s);
}

QCoro::Task<> NavigatorHomeDestinations::openSupportChat(std::optional<QString>)
{
    return openPending(u"SupportChatScreen"_s);
}

QCoro::Task<> NavigatorHomeDestinations::openArticleEditor()
{
    return openPending(u"ArticleEditorScreen"_s);
}

QCoro::Task<> NavigatorHomeDestinations::openPending(QString screenName)
{
    if (!m_context)
        co_return;
    QCoro::Task<> opening = PendingScreenPage::open(m_context, std::move(screenName));
    co_await std::move(opening);
}
