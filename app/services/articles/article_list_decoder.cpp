/*
 * Turns the bytes of an article reply into records, whichever of several wrappers the server put
 * around them. decode parses the body, finds the list and reads its objects until the limit is
 * reached. The two finders return pointers into the value they were given, so that value must
 * outlive their use.
 */
#include "app/services/articles/article_list_decoder.h"

#include "app/models/articles/article_format_error.h"

#include <QDebug>
#include <algorithm>

namespace {

bool isReplySpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

const ordered_json *ArticleListDecoder::articleList(const ordered_json &root)
{
    if (root.is_array())
        return &root;
    if (!root.is_object())
        return nullptr;
    // A key whose value is not an array is passed over: {"items": {}, "data": [1]} gives the array
    // under "data".
    for (const char *key : {"items", "data", "result", "articles"}) {
        const auto found = root.find(key);
        if (found != root.end() && found->is_array())
            return &*found;
    }
    return nullptr;
}

const ordered_json *ArticleListDecoder::articleObject(const ordered_json &root)
{
    if (!root.is_object())
        return nullptr;
    // Wrappers are tried before the reply itself, so an outer object with its own "id" does not
    // hide the article inside.
    for (const char *key : {"data", "result", "item", "article"}) {
        const auto found = root.find(key);
        if (found != root.end() && found->is_object())
            return &*found;
    }
    if (root.contains("id") || root.contains("title"))
        return &root;
    return nullptr;
}

std::optional<ordered_json> ArticleListDecoder::parseReply(const QByteArray &body)
{
    qsizetype begin = 0;
    qsizetype end = body.size();
    while (begin < end && isReplySpace(body[begin]))
        ++begin;
    while (end > begin && isReplySpace(body[end - 1]))
        --end;
    return json::parse(std::string_view(body.constData() + begin, size_t(end - begin)));
}

QList<ArticleModel> ArticleListDecoder::decode(const QByteArray &body, qsizetype limit)
{
    const std::optional<ordered_json> root = parseReply(body);
    const ordered_json *list = root ? articleList(*root) : nullptr;
    QList<ArticleModel> articles;
    if (!list)
        return articles;
    articles.reserve(std::min(qsizetype(list->size()), std::max<qsizetype>(limit, 0)));
    for (const ordered_json &element : *list) {
        // The limit counts records read, not elements seen: with a limit of 2, a list of one bad
        // and three good records gives the first two good ones. A limit of 0 or less gives none.
        if (articles.size() >= limit)
            break;
        if (!element.is_object())
            continue;
        try {
            articles.append(ArticleModel::fromJson(element));
        } catch (const ArticleFormatError &error) {
            qWarning().noquote() << "fetchArticles skipped a record:" << error.what();
        }
    }
    return articles;
}
