#pragma once

#include "app/platform/http/http_response.h"
#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// Reading the article-generation endpoints' answers, whose shape differs from one endpoint to the next.
namespace articleAiAnswer {

// The "content-type" header, trimmed and lower-cased.
QString contentType(const HttpResponse &response);
// JSON by its content type, or by a body that starts with "{" or "[".
bool isJson(const HttpResponse &response);
// The body parsed as JSON; none when it is empty or broken.
std::optional<ordered_json> decode(const HttpResponse &response);
// The job of a decoded body: the first of "data", "result", "job", "task" that is an object, laid over the top
// object; an empty object when the body is no object.
ordered_json jobObject(const std::optional<ordered_json> &root);
// " [HTML жауап]" for an HTML page, the trimmed body cut to 200 characters otherwise.
QString snippet(const HttpResponse &response);
// A note's tail: a blank and the snippet, or nothing.
QString snippetTail(const HttpResponse &response);
// The run-now answer's "success": true unless it says false, 0 or "no".
bool successFlag(const ordered_json &object);

} // namespace articleAiAnswer
