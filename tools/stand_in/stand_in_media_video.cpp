/*
 * Serves a video file from memory and adds it to the media list as one more upload. The list entry
 * and the route take their path from the same filePath(), so the address a client reads is the one
 * that answers. A file that cannot be opened returns false before any route is made.
 */
#include "tools/stand_in/stand_in_media_video.h"

#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"
#include "tools/stand_in/stand_in_json.h"

#include <QFile>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

bool StandInMediaVideo::serve(BackendStandIn &backEnd, const StandInCatalogue &catalogue, const QString &videoFile)
{
    QFile file(videoFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    StandInAnswer video;
    video.body = file.readAll();
    video.headers.set("Content-Type", "video/mp4");
    video.acceptRanges = true;
    backEnd.route("GET", filePath(), std::move(video));

    const QString listPath = u"/api/media/list"_s;
    // The catalogue's list is read once, here. A missing answer, or a body that is no JSON array,
    // gives an empty list, so push_back below has an array to add to.
    const std::optional<StandInAnswer> listed = catalogue.answerFor(listPath);
    ordered_json uploads
        = listed ? ordered_json::parse(listed->body.toStdString(), nullptr, false) : ordered_json::array();
    if (!uploads.is_array())
        uploads = ordered_json::array();
    // The server keeps an upload it plays itself under "localUrl", with no platform address.
    uploads.push_back({{"id", kId.toStdString()}, {"mediaType", "video"}, {"title", kTitle.toStdString()},
        {"introduction", "Қысқа бейне: даланың таңы мен желі."}, {"localUrl", filePath().toStdString()},
        {"status", "completed"}, {"createdAt", "2026-12-10T09:00:00Z"}});
    backEnd.route("GET", listPath, StandInAnswer::json(standInJson(uploads)));
    return true;
}
