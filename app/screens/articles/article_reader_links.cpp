/*
 * Ties book links and related articles to one reader screen. Installing an article starts a search
 * whose state changes are pushed into the section widget, and a tap there goes through
 * openRelated, which records the open before starting the new reader.
 */
#include "app/screens/articles/article_reader_links.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/related_articles_section.h"

ArticleReaderLinks::ArticleReaderLinks(QWidget *screen, OpenArticle openReader, Parts parts)
    : m_screen(screen)
    , m_openRelated(std::move(openReader))
    , m_openers(std::move(parts.openers))
    , m_trackOpen(std::move(parts.trackOpen))
    , m_bookLinks(std::move(parts.books))
{
    const DisplaySettings *settings = screen ? DisplaySettings::find(screen) : nullptr;
    m_section = new RelatedArticlesSection([this](const ArticleModel &article) { openRelated(article); },
        RelatedArticlesLook::forDarkMode(settings && settings->isDarkMode()), screen);
    // The screen parents the section and may delete it first, so the callback tests a guarded
    // pointer before passing the state on.
    QPointer<RelatedArticlesSection> section = m_section;
    m_related = std::make_unique<RelatedArticles>(std::move(parts.related), [this, section] {
        if (section)
            section->setState(m_related->state());
    });
}

ArticleReaderLinks::~ArticleReaderLinks() = default;

std::function<QCoro::Task<QList<Segment>>(QList<Segment>)> ArticleReaderLinks::linkStep()
{
    // The returned step holds a bare pointer to a member, so this object must still exist when the
    // step is started.
    ArticleBookLinks *links = &m_bookLinks;
    // The step reads the links only when it starts; the build keeps what it needs past its waits.
    return [links](QList<Segment> segments) { return links->materializeBookLinks(std::move(segments)); };
}

SharedSegmentOptions::BookTap ArticleReaderLinks::bookTap()
{
    return ArticleBookCardOpener::bookTap(m_screen, m_bookLinks, m_openers);
}

void ArticleReaderLinks::articleInstalled(const ArticleModel &article)
{
    // The look is set again before the search starts, so the section follows the dark mode in
    // force when the article arrives.
    if (m_section) {
        const DisplaySettings *settings = DisplaySettings::find(m_section);
        m_section->setLook(RelatedArticlesLook::forDarkMode(settings && settings->isDarkMode()));
    }
    GlobalErrorHandler::startGuarded(m_related->load(article));
}

void ArticleReaderLinks::setDarkMode(bool dark)
{
    if (m_section)
        m_section->setLook(RelatedArticlesLook::forDarkMode(dark));
}

void ArticleReaderLinks::openRelated(const ArticleModel &article)
{
    // Tracking is optional, and a missing tracker does not stop the opening.
    if (m_trackOpen)
        m_trackOpen(article, kRelatedOpenSource);
    if (m_openRelated && m_screen)
        GlobalErrorHandler::startGuarded(m_openRelated(m_screen, article));
}
