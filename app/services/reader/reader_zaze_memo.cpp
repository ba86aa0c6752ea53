/*
 * Converts book text to Zaze on first request and answers repeats from a hash keyed by the source
 * text.
 */
#include "app/services/reader/reader_zaze_memo.h"

#include "app/models/reader/reader_display_text.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"

QString ReaderZazeMemo::convert(const QString &text)
{
    if (text.isEmpty())
        return text;
    auto found = m_entries.constFind(text);
    if (found == m_entries.cend())
        found = m_entries.insert(text, convertUncached(text));
    return *found;
}

QString ReaderZazeMemo::convertUncached(const QString &text)
{
    // The converter keeps "__TAGMK<n>__" whole; a failure's own text is kept like any result.
    QStringList markers;
    const QString protectedText = ReaderDisplayText::protectInlineMarkers(text, markers);
    // The markers go back in before the right-to-left fix, so the fix works on the text with its
    // markers in place.
    return ReaderDisplayText::fixRtlMarks(
        ReaderDisplayText::restoreInlineMarkers(Kz2ZazeService::kz2zaze(protectedText), markers));
}
