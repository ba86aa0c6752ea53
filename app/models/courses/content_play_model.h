#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The play information of one lesson: the resolved play address and the whole reply, from which the lesson page
// reads the other keys (access flags, download or transcript links).
struct ContentPlayModel {
    std::optional<QString> playUrl {};
    ordered_json raw = ordered_json::object();

    // The first non-blank text of the direct play keys, else the first "http" address found in the reply (keys
    // naming a play or a source first, then a URL or a path, then the rest); cleaned on the primary base.
    static ContentPlayModel fromJson(const ordered_json &object);

    bool operator==(const ContentPlayModel &) const = default;

private:
    static std::optional<QString> findUrlRecursively(const ordered_json &value);
};
