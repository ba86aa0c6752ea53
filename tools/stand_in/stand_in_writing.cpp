#include "tools/stand_in/stand_in_writing.h"

#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_json.h"

#include <QDateTime>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

void StandInWriting::serve(BackendStandIn &backEnd) const
{
    // The responder outlives this call, so it shares ownership of the counter. Each serve() starts
    // a new one at 0.
    auto written = std::make_shared<std::atomic_int>(0);
    backEnd.routeResponder("POST", u"/api/Articles"_s, [written](const StandInRequest &request) {
        // With exceptions off, malformed JSON gives a discarded value, which is no object and so
        // ends in the 400 below.
        const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (!request.headers.value("Authorization"))
            return StandInAnswer::json(R"({"message":"Unauthorized"})", 401);
        if (!body.is_object() || body.value("title", "").empty() || body.value("contentJson", "").empty())
            return StandInAnswer::json(R"({"message":"Title and content are required"})", 400);
        ordered_json article = body;
        article["id"] = "stand-in-written-" + std::to_string(++*written);
        article["createdAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        return StandInAnswer::json(standInJson(article), 201);
    });
    // A book's edited content replaces the book's on the server: "/api/Books/<id>/content" with its segments.
    backEnd.routeUnder("POST", u"/api/Books"_s, [](const StandInRequest &request) {
        if (!request.path.endsWith(u"/content"_s))
            return StandInAnswer::json(R"({"message":"Not found"})", 404);
        if (!request.headers.value("Authorization"))
            return StandInAnswer::json(R"({"message":"Unauthorized"})", 401);
        // One non-empty "segments" part is enough; its content is not parsed.
        for (const StandInRequest::Part &part : request.parts) {
            if (part.name == u"segments"_s && !part.content.isEmpty())
                return StandInAnswer::json(R"({"success":true})");
        }
        return StandInAnswer::json(R"({"message":"Segments are required"})", 400);
    });
}
