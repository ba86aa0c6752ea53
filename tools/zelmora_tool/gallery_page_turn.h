#pragma once

class QDir;

namespace galleryPageTurn {

// The page-turn view of a two-page fixture book on light and dark paper, in Cyrillic and in Zaze (right to left):
// at rest, and held mid-drag with the page curling. False when a picture cannot be written.
bool writePageTurnViews(const QDir &out);

} // namespace galleryPageTurn
