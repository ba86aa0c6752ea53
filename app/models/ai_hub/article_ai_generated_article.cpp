/*
 * Builds an article's comparison key from the strongest identification it holds: id, then link,
 * then title.
 */
#include "app/models/ai_hub/article_ai_generated_article.h"

using namespace Qt::StringLiterals;

QString ArticleAiGeneratedArticle::key() const
{
    if (id)
        return u"id:"_s + *id;
    if (url)
        return u"url:"_s + *url;
    return u"title:"_s + title.value_or(QString()).toLower();
}
