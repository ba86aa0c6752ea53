#pragma once

#include <QString>
#include <QStringList>

// A book segment cut into the pieces the synthesiser speaks one clip at a time: sentences first, then clauses, then
// runs of words, each ending in a mark the voice can pause on.
namespace ZelmoraTtsChunkSplitter {

// A segment's text in chunks of at most 160 characters (plus a closing full stop), in text order.
QStringList splitIntoChunks(const QString &text, bool punctuationProsody);
// A list marker standing alone as a sentence ("1." or "IV."), joined to the sentence after it.
bool isStandaloneListMarker(const QString &piece);

} // namespace ZelmoraTtsChunkSplitter
