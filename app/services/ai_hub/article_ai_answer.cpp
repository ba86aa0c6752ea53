/*
 * Interprets HTTP answers for the article service. isJson decides whether a body is worth parsing,
 * decode parses it, and jobObject flattens the result so that callers look for fields in one place
 * whatever the wrapper. snippet and snippetTail shorten a body for failure notes.
 */
#include "app/services/ai_hub/article_ai_answer.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSnippetLength = 200;

} // namespace

namespace articleAiAnswer {

QString contentType(const HttpResponse &response)
{
    return QString::fromUtf8(response.headers.value("content-type").value_or(QByteArray())).trimmed().toLower();
}

bool isJson(const HttpResponse &response)
{
    const QString type = contentType(response);
    if (type.contains(u"application/json"_s) || type.contains(u"+json"_s))
        return true;
    // Used when the header does not say JSON: the first character that is not white space decides,
    // so a blank body is not JSON.
    const QString body = QString::fromUtf8(response.body);
    for (const QChar c : body) {
        if (c.isSpace())
            continue;
        return c == u'{' || c == u'[';
    }
    return false;
}

std::optional<ordered_json> decode(const HttpResponse &response)
{
    const QString text = QString::fromUtf8(response.body).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return json::parse(text.toStdString());
}

ordered_json jobObject(const std::optional<ordered_json> &root)
{
    if (!root || !root->is_object())
        return ordered_json::object();
    // Fields are copied from root into a separate object, so inner stays valid while job grows.
    // {"success":true,"data":{"id":"7"}} gains a top-level "id" and keeps "success" and "data"; on
    // a clash the inner value wins.
    ordered_json job = *root;
    for (const char *key : {"data", "result", "job", "task"}) {
        const ordered_json *inner = json::findAny(*root, {key});
        if (inner && inner->is_object()) {
            for (const auto &[name, value] : inner->items())
                job[name] = value;
            break;
        }
    }
    return job;
}

QString snippet(const HttpResponse &response)
{
    const QString text = QString::fromUtf8(response.body).trimmed();
    const QString lower = text.toLower();
    if (lower.startsWith(u"<!doctype html"_s) || lower.startsWith(u"<html"_s))
        return u" [HTML жауап]"_s;
    // The dots come on top of the limit: a cut text is 203 UTF-16 units long.
    return text.size() > kSnippetLength ? text.left(kSnippetLength) + u"..."_s : text;
}

QString snippetTail(const HttpResponse &response)
{
    const QString shown = snippet(response).trimmed();
    return shown.isEmpty() ? QString() : u' ' + shown;
}

// Only a clear denial counts as failure: " FALSE " is false, while null, an array or any other
// word is true.
bool successFlag(const ordered_json &object)
{
    const ordered_json *value = json::findAny(object, {"success"});
    if (!value)
        return true;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    if (value->is_string()) {
        const QString word = value->get<QString>().trimmed().toLower();
        return word != u"false"_s && word != u"0"_s && word != u"no"_s;
    }
    return true;
}

} // namespace articleAiAnswer
