#pragma once

#include <QString>
#include <optional>

// The outcome of one download request of a book's file.
struct DownloadResult {
    // The target file is in place.
    bool success = false;
    // The target file, on success.
    std::optional<QString> path {};
    // The failure text; also the note of a success that wrote an empty timeline.
    std::optional<QString> message {};
    // The server has no content for the book and the placeholder document was written.
    bool isPlaceholder = false;

    bool operator==(const DownloadResult &) const = default;
};
