/*
 * Turns the server's JSON into a tools manifest, with one artifact for each object under
 * "artifacts" and 1.0.0 as the fallback for the version.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_tools_manifest.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

VideoDubToolArtifact VideoDubToolArtifact::fromJson(const ordered_json &json)
{
    using namespace videoDubJson;
    // The members are filled by position, so this order has to match their declaration.
    return {textOf(json, "platform"), textOf(json, "url"), textOf(json, "sha256"), intOf(json, "sizeBytes")};
}

VideoDubToolsManifest VideoDubToolsManifest::fromJson(const ordered_json &json)
{
    VideoDubToolsManifest manifest {videoDubJson::textOf(json, "version", QStringLiteral("1.0.0")), {}};
    for (const ordered_json *item : videoDubJson::objectsOf(json, "artifacts"))
        manifest.artifacts.append(VideoDubToolArtifact::fromJson(*item));
    return manifest;
}
