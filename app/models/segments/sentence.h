#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One sentence of a content block, for reading aloud and highlighting.
struct Sentence {
    qint64 index = 0;
    QString text;
    std::optional<QString> html {};

    // Throws SegmentFormatError when "index" is not an integer or "text" or "html" not a text.
    static Sentence fromJson(const ordered_json &object);

    bool operator==(const Sentence &) const = default;
};
