#include "app/models/ai_hub/article_ai_generated_article.h"

namespace {

std::optional<QString> presentText(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    const ordered_json *value = json::findAny(object, keys);
    std::optional<QString> text = value ? json::toString(*value) : std::nullopt;
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

ArticleAiGeneratedArticle ArticleAiGeneratedArticle::fromJson(const ordered_json &object)
{
    ArticleAiGeneratedArticle article;
    if (!object.is_object())
        return article;
    article.id = presentText(object, {"id", "articleId", "ArticleId", "article_id", "Id"});
    article.title = presentText(object, {"title", "Title", "articleTitle"});
    article.url = presentText(object, {"url", "Url", "articleUrl", "link"});
    return article;
}
