#pragma once

#include <QHash>
#include <QString>

// The reader's memo of book text converted to Zaze: each distinct text is converted once while the reader is
// open, whether the reading area, a search or a copy asks first. Bold, italic and term markers survive the
// conversion and the result is fixed up to read right to left. Not bounded: it lives as long as one book is
// open. UI thread only.
class ReaderZazeMemo {
public:
    QString convert(const QString &text);
    // Keeps a conversion made elsewhere (by convertUncached on a worker).
    void remember(const QString &text, const QString &converted)
    {
        if (!text.isEmpty())
            m_entries.insert(text, converted);
    }
    qsizetype size() const { return m_entries.size(); }

    // The conversion itself, without the memo.
    static QString convertUncached(const QString &text);

private:
    QHash<QString, QString> m_entries;
};
