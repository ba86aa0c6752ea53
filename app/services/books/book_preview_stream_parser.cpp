/*
 * Turns a catalogue body that arrives in pieces into a short list of its newest books. add() is a
 * small state machine: it looks for the list, then for an object, then counts braces until that
 * object closes and capture() can parse it. keep() puts each parsed book in its sorted place and
 * cuts the list to kLimit. The machine's whole state is in members, so a piece may end anywhere,
 * even between a backslash and the character it escapes. books() can be asked at any moment and
 * gives what has been kept so far.
 */
#include "app/services/books/book_preview_stream_parser.h"

#include "app/utils/errors/format_error.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <string_view>

BookPreviewStreamParser::BookPreviewStreamParser(QDateTime readTime)
    : m_readTime(std::move(readTime))
{
}

void BookPreviewStreamParser::add(QByteArrayView text)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && !m_finished) {
        if (!m_insideList) {
            // The first "[" of the body starts the list wherever it stands, so a list wrapped in an object is
            // found the same way.
            const void *open = std::memchr(data + i, '[', size_t(size - i));
            if (!open)
                return;
            i = static_cast<const char *>(open) - data + 1;
            m_insideList = true;
            continue;
        }
        if (!m_insideObject) {
            for (; i < size; ++i) {
                if (data[i] == '{') {
                    startObject();
                    ++i;
                    break;
                }
                if (data[i] == ']') {
                    m_finished = true;
                    return;
                }
            }
            continue;
        }
        const qsizetype start = i;
        bool complete = false;
        // Braces count only outside strings: in {"a":"}"} the depth starts at 1, the quoted brace
        // is passed over and the last one brings it to 0. The loop still steps past that closing
        // brace, so the text appended below includes it.
        for (; i < size && !complete; ++i) {
            const char c = data[i];
            if (m_insideString) {
                if (m_afterBackslash)
                    m_afterBackslash = false;
                else if (c == '\\')
                    m_afterBackslash = true;
                else if (c == '"')
                    m_insideString = false;
            } else if (c == '"') {
                m_insideString = true;
            } else if (c == '{') {
                ++m_depth;
            } else if (c == '}') {
                complete = --m_depth == 0;
            }
        }
        appendToObject(data + start, i - start);
        if (complete) {
            m_insideObject = false;
            capture();
        }
    }
}

QList<BookModel> BookPreviewStreamParser::books() const
{
    QList<BookModel> books;
    books.reserve(m_books.size());
    for (const Kept &kept : m_books)
        books.append(kept.book);
    return books;
}

bool BookPreviewStreamParser::isNewer(const Kept &a, const Kept &b)
{
    if (a.createdMillis != b.createdMillis)
        return a.createdMillis > b.createdMillis;
    if (a.book.updatedAt != b.book.updatedAt)
        return a.book.updatedAt > b.book.updatedAt;
    return a.book.id < b.book.id;
}

void BookPreviewStreamParser::startObject()
{
    m_insideObject = true;
    m_insideString = false;
    m_afterBackslash = false;
    m_oversized = false;
    m_depth = 1;
    // add() steps past the opening brace, so the text and the depth of 1 both account for it here.
    m_objectText = QByteArrayLiteral("{");
}

void BookPreviewStreamParser::appendToObject(const char *data, qsizetype size)
{
    if (m_oversized)
        return;
    if (m_objectText.size() + size > kMaxObjectBytes) {
        m_oversized = true;
        // Frees what was collected; the flag stays set until the next object starts, and capture()
        // turns it into a logged skip.
        m_objectText = QByteArray();
        return;
    }
    m_objectText.append(data, size);
}

void BookPreviewStreamParser::capture()
{
    const QByteArray text = std::exchange(m_objectText, {});
    // A failure costs just this one object: the list goes on with the next.
    try {
        if (m_oversized)
            throw FormatError("the object passes " + std::to_string(kMaxObjectBytes) + " bytes");
        const std::optional<ordered_json> value = json::parse(std::string_view(text.constData(), size_t(text.size())));
        if (!value || !value->is_object())
            throw FormatError("the object is not valid JSON");
        keep(BookModel::fromJson(*value, m_readTime));
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Skipping malformed streamed book payload: ")
                + QString::fromUtf8(error.what());
    }
}

void BookPreviewStreamParser::keep(BookModel book)
{
    // The first copy of an identifier wins for as long as it is kept; " 7" and "7" count as the
    // same book.
    const QString id = book.id.trimmed();
    if (id.isEmpty() || m_seenIds.contains(id))
        return;
    Kept kept {std::move(book), 0};
    kept.createdMillis = kept.book.createdDateMillis();
    // The kept list stays sorted and the order is total (identifiers are unique), so inserting in place gives
    // what sorting after each addition would.
    const auto at = std::lower_bound(m_books.begin(), m_books.end(), kept, isNewer);
    if (m_books.size() >= kLimit && at == m_books.end())
        return; // older than every kept book: it would be removed at once
    m_seenIds.insert(id);
    m_books.insert(at, std::move(kept));
    // With 60 kept, a book that belongs in tenth place makes 61, and the last one leaves. Its
    // identifier has to be read before the removal.
    if (m_books.size() > kLimit) {
        // The removed book's identifier is forgotten, so a later copy of it may enter again.
        m_seenIds.remove(m_books.last().book.id.trimmed());
        m_books.removeLast();
    }
}
