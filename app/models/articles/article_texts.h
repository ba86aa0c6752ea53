#pragma once

#include <QString>

// User texts of the articles feature.
namespace ArticleTexts {

using namespace Qt::Literals::StringLiterals;

// The title shown for an article whose own title is empty.
inline const QString untitledArticle = u"Мақала"_s;

// Labels of the remembered article actions.
inline const QString actionOpened = u"Оқылды"_s;
inline const QString actionLiked = u"Ұнатылды"_s;
inline const QString actionUnliked = u"Ұнатудан алынды"_s;
inline const QString actionSaved = u"Сақталды"_s;
inline const QString actionUnsaved = u"Сақтаудан алынды"_s;
inline const QString actionShared = u"Бөлісілді"_s;

// The article service's own failures: short English texts that screens wrap in their own sentences.
inline const QString authorizationRequired = u"Authorization required"_s;
inline const QString articleIdMissing = u"Article ID missing"_s;
inline const QString fetchArticlesFailed = u"Failed to fetch articles: "_s;
inline const QString fetchArticleFailed = u"Failed to fetch article: "_s;
inline const QString createArticleFailed = u"Create article failed: "_s;
inline const QString updateArticleFailed = u"Update article failed: "_s;
// "Өңдеуге рұқсат жоқ (403). " followed by the reply's snippet.
inline const QString editNotPermittedPrefix = u"Өңдеуге рұқсат жоқ ("_s;
inline const QString editNotPermittedSuffix = u"). "_s;

} // namespace ArticleTexts
