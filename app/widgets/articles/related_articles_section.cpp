/*
 * Shows a heading and, below it, one of three bodies: a progress ring, a message or a list of
 * article cards. The heading lasts as long as the section, while the body is thrown away and built
 * again from the stored state and look whenever either is set. Pointers to cards, message and ring
 * are therefore good only until the next change.
 */
#include "app/widgets/articles/related_articles_section.h"

#include "app/services/articles/article_reader_link_texts.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RelatedArticlesSection::RelatedArticlesSection(OpenArticle onOpen, RelatedArticlesLook look, QWidget *parent,
    ArticleThumbnailCacheService *cache, PictureSourceLoader *loader)
    : QWidget(parent)
    , m_onOpen(std::move(onOpen))
    , m_look(look)
    , m_cache(cache)
    , m_loader(loader)
    , m_column(new QVBoxLayout(this))
    , m_heading(new ZazeText(ArticleReaderLinkTexts::relatedHeading))
{
    setObjectName(u"relatedArticlesSection"_s);
    m_column->setContentsMargins(0, 24, 0, 8);
    m_column->setSpacing(12);
    m_heading->setObjectName(u"relatedArticlesHeading"_s);
    m_column->addWidget(m_heading);
    rebuild();
}

void RelatedArticlesSection::setState(const RelatedArticlesState &state)
{
    m_state = state;
    rebuild();
}

void RelatedArticlesSection::setLook(RelatedArticlesLook look)
{
    m_look = look;
    rebuild();
}

void RelatedArticlesSection::rebuild()
{
    m_heading->setBaseStyle(TextStyle {.color = m_look.text, .fontSize = 18, .fontWeight = 700});
    if (m_body) {
        // Deletion waits for the event loop, since a change of state may come from a tap on a card
        // inside this body. Hiding it at once keeps the old body from showing beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body, so they are reset before the new one fills in whichever
    // apply.
    m_cards.clear();
    m_message = nullptr;
    m_progress = nullptr;
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    const auto showMessage = [this, body](const QString &text) {
        m_message = new ZazeText(text, TextStyle {.color = m_look.muted, .fontSize = 14});
        m_message->setObjectName(u"relatedArticlesMessage"_s);
        body->addWidget(m_message);
    };
    // The order sets the priority: loading hides any results, a message appears only when there
    // are no articles, and with neither the text for no results is shown.
    if (m_state.isLoading) {
        m_progress = new BusyRing(m_look.text, 2.5);
        m_progress->setObjectName(u"relatedArticlesProgress"_s);
        m_progress->setFixedSize(28, 28);
        body->addWidget(m_progress, 0, Qt::AlignHCenter);
    } else if (m_state.message && m_state.articles.isEmpty()) {
        showMessage(*m_state.message);
    } else if (!m_state.articles.isEmpty()) {
        // A list shorter than the limit is taken whole.
        for (const ArticleModel &article : m_state.articles.mid(0, RelatedArticles::kMaxRelated)) {
            auto *card = new RelatedArticleCard(
                article,
                [this, article] {
                    if (m_onOpen)
                        m_onOpen(article);
                },
                m_look, m_body, m_cache, m_loader);
            m_cards.append(card);
            body->addWidget(card);
        }
    } else {
        showMessage(ArticleReaderLinkTexts::relatedNoneFound);
    }
    m_column->addWidget(m_body);
}
