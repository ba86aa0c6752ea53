#pragma once

#include "app/models/articles/article_model.h"

#include <QByteArray>
#include <QList>
#include <optional>

// Reads article replies: a list reply into records, and the article object of a single-article reply. Decoding // a
// list runs on a worker: large replies (200 articles with content) take longer than a frame. Pure and thread-safe.
class ArticleListDecoder {
public:
    // The list itself, or the first of "items", "data", "result", "articles" that holds one; its objects read in
    // order. An empty body, a body that is not JSON and a reply without a list give an empty list; a record that
    // cannot be read is logged and skipped, so one bad record does not cost the others. At most `limit` records are
    // read: a server that sends more than was asked for (100,000) would keep a worker busy for minutes and the
    // home page sorting them.
    static QList<ArticleModel> decode(const QByteArray &body, qsizetype limit);
    // The list of a list reply: the value itself, or the first of "items", "data", "result", "articles" that holds
    // one; null when there is none.
    static const ordered_json *articleList(const ordered_json &root);
    // The article of a single-article reply: the first of "data", "result", "item", "article" that holds an object,
    // else the reply itself when it names an id or a title; null when there is none.
    static const ordered_json *articleObject(const ordered_json &root);
    // The JSON value of a reply body with the white space around it removed; none when empty or not JSON.
    static std::optional<ordered_json> parseReply(const QByteArray &body);
};
