#pragma once

#include <QString>

// Puts a seed book's shipped content (the bundle's books/<id>/ folder: segments/book_segments.json and its
// pictures in images/) into the book's folder of the books folder as a finished download leaves it. Pictures are
// copied where missing; the content document reaches its final name last and never replaces one already there,
// so a download (finished earlier or meanwhile) always wins. Plain file work, for a worker thread.
namespace seedBookContent {

enum class Placement {
    Placed, // the seed's content is now the book's
    AlreadyThere, // the book folder already held content: nothing was changed
    NoContent, // the bundle has no content for the book
    Failed, // logged; the book folder holds no partial document
};

inline const QString kContentDocument = QStringLiteral("segments/book_segments.json");

// seedFolder: the bundle's folder of the book; bookFolder: <support>/books/<id>.
Placement place(const QString &seedFolder, const QString &bookFolder);

} // namespace seedBookContent
