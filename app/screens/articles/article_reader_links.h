#pragma once

#include "app/models/articles/article_model.h"
#include "app/screens/articles/article_book_card_opener.h"
#include "app/services/articles/article_book_links.h"
#include "app/services/articles/related_articles.h"
#include "app/widgets/articles/related_articles_section.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

// The book links and the related articles of one article reader screen: the link step of its display list, the
// tap of its book cards, and the "Қарайлас мақалалар" section under its segments, searched afresh for every
// article the reader installs. A tap on a related article records the open and pushes a new reader over this one.
class ArticleReaderLinks {
public:
    static inline const QString kRelatedOpenSource = QStringLiteral("article_reader_related_open");

    // Pushes a reader for the article over `context`; completes when it closes.
    using OpenArticle = std::function<QCoro::Task<>(QWidget *context, ArticleModel article)>;

    struct Parts {
        ArticleBookLinks::Sources books;
        RelatedArticles::Sources related;
        ArticleBookCardOpener::Openers openers;
        // Records the open of a related article with its source; never holds the opening up.
        std::function<void(const ArticleModel &article, const QString &source)> trackOpen;
    };

    ArticleReaderLinks(QWidget *screen, OpenArticle openReader, Parts parts);
    ~ArticleReaderLinks();
    ArticleReaderLinks(const ArticleReaderLinks &) = delete;
    ArticleReaderLinks &operator=(const ArticleReaderLinks &) = delete;

    ArticleBookLinks &bookLinks() { return m_bookLinks; }
    // The display list's link step; it may outlive the reader's wait for it.
    std::function<QCoro::Task<QList<Segment>>(QList<Segment>)> linkStep();
    SharedSegmentOptions::BookTap bookTap();
    // Owned by the screen once placed in it.
    RelatedArticlesSection *section() const { return m_section; }
    const RelatedArticles &related() const { return *m_related; }

    // Starts the related search for the article now shown (a load or a refresh); not awaited.
    void articleInstalled(const ArticleModel &article);
    void setDarkMode(bool dark);

private:
    void openRelated(const ArticleModel &article);

    QPointer<QWidget> m_screen;
    OpenArticle m_openRelated;
    ArticleBookCardOpener::Openers m_openers;
    std::function<void(const ArticleModel &, const QString &)> m_trackOpen;
    ArticleBookLinks m_bookLinks;
    QPointer<RelatedArticlesSection> m_section;
    std::unique_ptr<RelatedArticles> m_related;
};
