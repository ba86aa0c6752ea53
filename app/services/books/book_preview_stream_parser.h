#pragma once

#include "app/models/books/book_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// Reads the newest books out of a catalogue body while it arrives: finds the body's first "[", collects each
// object of that list by counting its braces outside strings, reads it as soon as it closes and keeps the 60
// newest (newest creation time first, then the larger update time, then the identifier in text order). State
// carries over between pieces, so an object may span any number of them. Only the kept books and the object
// being collected stay in memory.
class BookPreviewStreamParser {
public:
    static constexpr qsizetype kLimit = 60;
    // An object whose text grows past this is dropped (its braces are still counted): a hostile body cannot grow
    // the collector without bound.
    static constexpr qsizetype kMaxObjectBytes = 1024 * 1024;

    // readTime stands in for a missing creation time of an embedded category.
    explicit BookPreviewStreamParser(QDateTime readTime = {});

    // One piece of checked UTF-8 text; pieces after the list's closing "]" are ignored.
    void add(QByteArrayView text);
    bool isFinished() const { return m_finished; }
    // The kept books, newest first.
    QList<BookModel> books() const;

private:
    struct Kept {
        BookModel book;
        qint64 createdMillis;
    };

    static bool isNewer(const Kept &a, const Kept &b);
    void startObject();
    void appendToObject(const char *data, qsizetype size);
    void capture();
    void keep(BookModel book);

    QDateTime m_readTime;
    QList<Kept> m_books;
    QSet<QString> m_seenIds;
    bool m_insideList = false;
    bool m_finished = false;
    bool m_insideObject = false;
    bool m_insideString = false;
    bool m_afterBackslash = false;
    bool m_oversized = false;
    qint64 m_depth = 0;
    QByteArray m_objectText;
};
