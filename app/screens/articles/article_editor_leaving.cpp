/*
 * Holds a page back while its form has work: allowsBack answers the navigator at once and, on a
 * refusal, starts askThenClose, which later closes the page itself.
 */
#include "app/screens/articles/article_editor_leaving.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/kit/navigator.h"

ArticleEditorLeaving::ArticleEditorLeaving(QWidget &page, std::function<bool()> holdsWork, Ask ask, QObject *parent)
    : QObject(parent)
    , m_page(&page)
    , m_holdsWork(std::move(holdsWork))
    , m_ask(std::move(ask))
{
}

bool ArticleEditorLeaving::allowsBack()
{
    if (!m_page || !m_holdsWork || !m_holdsWork())
        return true;
    // A second press while the question is open is refused too, but starts no second question.
    if (!m_asking)
        GlobalErrorHandler::startGuarded(askThenClose());
    return false;
}

void ArticleEditorLeaving::leave()
{
    if (m_page && allowsBack())
        Navigator::closePage(m_page);
}

QCoro::Task<> ArticleEditorLeaving::askThenClose()
{
    // The wait may outlive this object, so self is checked before a member is touched.
    QPointer self = this;
    m_asking = true;
    bool leaving = false;
    try {
        QCoro::Task<bool> asking = m_ask();
        leaving = co_await std::move(asking);
    } catch (...) {
        if (self)
            m_asking = false;
        throw;
    }
    if (!self)
        co_return;
    m_asking = false;
    // Closing the page itself passes no guard: the question was asked.
    if (leaving && m_page && !Navigator::isPopped(m_page))
        Navigator::closePage(m_page);
}
