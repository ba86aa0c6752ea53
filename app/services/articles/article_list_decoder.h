#pragma once

#include "app/models/articles/article_model.h"

#include <QByteArray>
#include <QList>
#include <optional>

// Turns an article list reply into records. Runs on a worker: large replies (200 articles with content) take
// longer than a frame. Pure and thread-safe.
class ArticleListDecoder {
public:
    // The list itself, or the first of "items", "data", "result", "articles" that holds one; its objects read in
    // order. An empty body, a body that is not JSON and a reply without a list give an empty list; a record that
    // cannot be read is logged and skipped, so one bad record does not cost the others.
    static QList<ArticleModel> decode(const QByteArray &body);
    // The JSON value of a reply body with the white space around it removed; none when empty or not JSON.
    static std::optional<ordered_json> parseReply(const QByteArray &body);
};
