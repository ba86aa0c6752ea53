#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

// The English pronunciation lexicon as one open-addressing hash table over bytes, laid out as the compact asset
// stores it. The compact asset is read in place (memory-mapped), so a load costs a header check whatever the
// lexicon's size, and only the pages that lookups touch are ever read; the word<TAB>code lines of the gzip asset
// become the same table in memory. Immutable once made: any thread may look words up.
//
// Layout, little-endian: the magic "ZTENLEX1"; u32 word count, u32 slot count (a power of two above the word
// count), u32 offset of the records, u32 size of the records, u32 size of the whole table, u32 zero; one u32 per
// slot (0 empty, else 1 + the offset of a record inside the records); the records, each u16 word length, u16 code
// length, the word's UTF-8 bytes and the code's. A word sits in the first free slot from the low 32 bits of its
// 64-bit FNV-1a hash on.
class ZelmoraTtsEnglishLexicon {
public:
    ZelmoraTtsEnglishLexicon(const ZelmoraTtsEnglishLexicon &) = delete;
    ZelmoraTtsEnglishLexicon &operator=(const ZelmoraTtsEnglishLexicon &) = delete;
    ~ZelmoraTtsEnglishLexicon();

    // The compact table of UTF-8 word<TAB>code lines: the word is everything before the first TAB, the code the
    // rest trimmed; a line without a word or a code is skipped and a later line for the same word wins. Throws
    // FormatError when the text is not UTF-8. Two calls on the same lines give the same bytes.
    static QByteArray compactFromLines(QByteArrayView utf8Lines);
    // The lines of a gzip stream, as the gzip asset holds them; throws FormatError on bad gzip or UTF-8.
    static std::shared_ptr<const ZelmoraTtsEnglishLexicon> fromGzip(QByteArrayView gzipBytes);
    // A compact table held in memory; throws FormatError when it is not a whole, consistent table.
    static std::shared_ptr<const ZelmoraTtsEnglishLexicon> fromCompact(QByteArray bytes);
    // A compact file read in place; throws FormatError when it cannot be opened or mapped or is not a table.
    static std::shared_ptr<const ZelmoraTtsEnglishLexicon> mapFile(const QString &path);
    static std::shared_ptr<const ZelmoraTtsEnglishLexicon> empty();

    quint32 size() const { return m_wordCount; }
    bool isEmpty() const { return m_wordCount == 0; }
    // The code of a word as it is written in the list (lookups use lower-cased words).
    std::optional<QString> code(QStringView word) const;

private:
    ZelmoraTtsEnglishLexicon() = default;
    // Checks the header against the table's size and keeps its parts; throws FormatError.
    void attach(const uchar *data, qint64 size);
    std::optional<QString> code(QByteArrayView key) const;

    QByteArray m_owned;
    void *m_mapping = nullptr; // a mapped file, unmapped with the lexicon
    size_t m_mappingSize = 0;
    quint32 m_wordCount = 0;
    quint32 m_slotMask = 0;
    const uchar *m_slots = nullptr;
    const uchar *m_records = nullptr;
    quint32 m_recordsSize = 0;
};
