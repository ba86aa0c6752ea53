/*
 * Edits one segment at a time as a plain text draft and converts texts for display with a cache.
 * start copies a segment's text into the draft, and save writes it back through the host's
 * document and then tells the host. The document is asked for anew in each operation, while the
 * open segment is remembered just by its position, so deletions have to correct that position.
 */
#include "app/controllers/articles/segment_inline_editing.h"

#include "app/models/reader/reader_display_text.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"

using namespace Qt::StringLiterals;

SegmentInlineEditing::SegmentInlineEditing(Host host)
    : m_host(std::move(host))
{
}

bool SegmentInlineEditing::canInlineEdit(const Segment &segment)
{
    return !segment.isImage() && !segment.isTable() && !segment.isDivider() && !segment.isVideo()
        && !segment.isBookCard();
}

QString SegmentInlineEditing::readerIdentity(const std::optional<UserModel> &user)
{
    if (user) {
        // Takes the first field that is set and not empty: an empty id with the user name
        // "reader7" gives "reader7".
        for (const std::optional<QString> *field : {&user->id, &user->username, &user->email}) {
            if (*field && !(*field)->isEmpty())
                return **field;
        }
    }
    return u"unknown"_s;
}

bool SegmentInlineEditing::shouldHighlight(const Segment &segment, const std::optional<UserModel> &user)
{
    if (!segment.editedText() || segment.editedText()->isEmpty() || !user)
        return false;
    if (user->isAdmin())
        return true;
    const QString identity = readerIdentity(user);
    // The fallback "unknown" must not count as a match, or users without any identity would see
    // one another's edits as their own.
    return identity != u"unknown"_s && segment.editedBy() && *segment.editedBy() == identity;
}

bool SegmentInlineEditing::start(qsizetype position)
{
    EditableSegmentsDocument *doc = document();
    if (!mayEdit() || !doc)
        return false;
    const QList<Segment> segments = doc->segments();
    if (position < 0 || position >= segments.size() || !canInlineEdit(segments[position]))
        return false;
    // Reached after all checks, so a refused start leaves the field already open and its draft
    // untouched. A successful one replaces that draft without saving it.
    m_editingIndex = position;
    m_draft = EditableSegmentsDocument::plainTextOf(segments[position]);
    return true;
}

SegmentInlineEditing::SaveOutcome SegmentInlineEditing::save()
{
    EditableSegmentsDocument *doc = document();
    if (!m_editingIndex || !doc)
        return SaveOutcome::NothingOpen;
    const QString text = m_draft.trimmed();
    // A blank draft is refused and the field stays open, as it also does when the document reports
    // no change.
    if (text.isEmpty())
        return SaveOutcome::EmptyText;
    const QString editor = m_host.editorIdentity ? m_host.editorIdentity() : u"unknown"_s;
    if (!doc->replaceText(*m_editingIndex, text, editor))
        return SaveOutcome::Unchanged;
    // Closed before the host is told, so a redraw inside the callback finds no open field.
    close();
    if (m_host.documentChanged)
        m_host.documentChanged();
    return SaveOutcome::Saved;
}

void SegmentInlineEditing::cancel()
{
    close();
}

void SegmentInlineEditing::close()
{
    m_editingIndex.reset();
    m_draft.clear();
}

bool SegmentInlineEditing::toggleUnderline(qsizetype position)
{
    EditableSegmentsDocument *doc = document();
    if (!doc || !doc->toggleUnderline(position))
        return false;
    if (m_host.documentChanged)
        m_host.documentChanged();
    return true;
}

bool SegmentInlineEditing::deleteSegment(qsizetype position)
{
    EditableSegmentsDocument *doc = document();
    // The deletion is the last operand, so it runs after the permission and the document have been
    // checked.
    if (!mayEdit() || !doc || !doc->deleteSegment(position))
        return false;
    // With segment 5 open, deleting 2 moves the position to 4, deleting 5 drops the draft, and
    // deleting 7 changes nothing. This comes before the callback, so the host redraws with the
    // right position.
    if (m_editingIndex) {
        if (*m_editingIndex == position)
            close();
        else if (*m_editingIndex > position)
            --*m_editingIndex;
    }
    if (m_host.documentChanged)
        m_host.documentChanged();
    return true;
}

bool SegmentInlineEditing::hasUnsavedDraft() const
{
    const EditableSegmentsDocument *doc = document();
    if (!m_editingIndex || !doc)
        return false;
    const QList<Segment> segments = doc->segments();
    // The host may have put in a shorter document since the field was opened.
    if (*m_editingIndex >= segments.size())
        return false;
    return m_draft.trimmed() != EditableSegmentsDocument::plainTextOf(segments[*m_editingIndex]).trimmed();
}

ZazeDisplayCache::ZazeDisplayCache(Converter converter)
    : m_converter(std::move(converter))
{
    if (!m_converter)
        m_converter = [](const QString &text) { return Kz2ZazeService::kz2zaze(text); };
}

QString ZazeDisplayCache::convert(const QString &text)
{
    if (text.isEmpty())
        return text;
    if (const auto found = m_cache.constFind(text); found != m_cache.constEnd())
        return *found;
    QStringList markers;
    const QString protectedText = ReaderDisplayText::protectInlineMarkers(text, markers);
    QString shown = ReaderDisplayText::restoreInlineMarkers(m_converter(protectedText), markers);
    // The key is the original text with its markers. Entries stay for the life of the cache.
    m_cache.insert(text, shown);
    return shown;
}
