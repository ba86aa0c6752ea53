/*
 * Builds and reads a compact hash table from words to pronunciation codes. Text lines are parsed,
 * sorted and written by compactFromLines as a header, an area of slots and the records; fromGzip
 * does this in memory, while mapFile opens a finished table from disk. Both ways end in attach,
 * which checks the header and sets the raw pointers that code() later reads. The bytes behind
 * those pointers, either m_owned or the mapping, therefore live as long as the object.
 */
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"

#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/text/fnv.h"

#include <QFile>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kMagic[8] = {'Z', 'T', 'E', 'N', 'L', 'E', 'X', '1'};
// Eight bytes of magic, five little-endian 32-bit numbers in bytes 8 to 27 (words, slots, records
// offset, records size, total), and four bytes left at zero.
constexpr qsizetype kHeaderSize = 32;
// Far above any word list, and small enough that every offset of a table fits 32 bits.
constexpr quint32 kLargestSlotCount = 1u << 26;
constexpr qsizetype kLongestField = 0xFFFF;
constexpr quint64 kLargestTable = 0x7FFF'0000;

// The slot a word's probe starts from: the low bits of its 64-bit FNV-1a hash.
quint32 slotHash(QByteArrayView word)
{
    // Building and looking up must use the same hash: changing it would make words in existing
    // table files impossible to find.
    return quint32(fnv::hash64(word));
}

// Views into the list's own bytes: the list of some hundred thousand lines is never copied word by word.
struct Entry {
    QByteArrayView word;
    QByteArrayView code;
};

// The code point that starts at `at` in valid UTF-8, and its length in bytes.
char32_t codePointAt(QByteArrayView text, qsizetype at, qsizetype &length)
{
    // The first byte gives the length, and the mask keeps its payload bits. For C2 A0 the length
    // is 2, C2 & 1F is 2, and 2 << 6 joined with 20 gives A0. There is no bounds check, so the
    // text must have been validated.
    const uchar lead = uchar(text[at]);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (qsizetype k = 1; k < length; ++k)
        c = (c << 6) | (uchar(text[at + k]) & 0x3F);
    return c;
}

bool isSpaceAt(QByteArrayView text, qsizetype at, qsizetype &length)
{
    const char32_t c = codePointAt(text, at, length);
    // The range test comes first because the cast drops the high bits: U+10020 would otherwise
    // pass for U+0020, a space.
    return c <= 0xFFFF && ZelmoraTtsWords::isSpace(char16_t(c));
}

// JavaScript's trim over valid UTF-8.
QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    qsizetype length = 0;
    while (begin < end && isSpaceAt(text, begin, length))
        begin += length;
    while (end > begin) {
        qsizetype last = end - 1;
        while (last > begin && (uchar(text[last]) & 0xC0) == 0x80)
            --last; // back to the first byte of the last character
        if (!isSpaceAt(text, last, length))
            break;
        end = last;
    }
    return text.sliced(begin, end - begin);
}

// The entries are views into utf8Lines, so those bytes must outlive the result.
std::vector<Entry> parseLines(QByteArrayView utf8Lines)
{
    if (!utf8Lines.isValidUtf8())
        throw FormatError("lexicon: the text is not UTF-8");
    std::vector<Entry> entries;
    entries.reserve(size_t(utf8Lines.count('\n')) + 1);
    for (qsizetype start = 0; start < utf8Lines.size();) {
        qsizetype end = utf8Lines.indexOf('\n', start);
        if (end < 0)
            end = utf8Lines.size();
        const QByteArrayView line = utf8Lines.sliced(start, end - start);
        start = end + 1;
        const qsizetype tab = line.indexOf('\t');
        // Skips a line with no tab and one with nothing before it. Further tabs belong to the
        // code.
        if (tab <= 0)
            continue;
        const QByteArrayView word = line.first(tab);
        const QByteArrayView code = trimmed(line.sliced(tab + 1));
        // A record stores its lengths in 16 bits; no English word or code comes near that.
        if (code.isEmpty() || word.size() > kLongestField || code.size() > kLongestField)
            continue;
        entries.push_back({word, code});
    }
    // Sorted so that the same lines always give the same bytes (the shipped list already is); of equal words the
    // later line is kept.
    const auto byWord = [](const Entry &a, const Entry &b) { return a.word < b.word; };
    // The sort must be stable: equal words keep their line order, which is what lets the later one
    // win below.
    if (!std::is_sorted(entries.begin(), entries.end(), byWord))
        std::stable_sort(entries.begin(), entries.end(), byWord);
    // Compacts in place, with kept one past the last entry retained. Lines a=1, a=2, b=3 leave
    // a=2, b=3.
    auto kept = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (kept != entries.begin() && (kept - 1)->word == it->word)
            *(kept - 1) = *it;
        else
            *kept++ = *it;
    }
    entries.erase(kept, entries.end());
    return entries;
}

} // namespace

ZelmoraTtsEnglishLexicon::~ZelmoraTtsEnglishLexicon()
{
    if (m_mapping)
        munmap(m_mapping, m_mappingSize);
}

QByteArray ZelmoraTtsEnglishLexicon::compactFromLines(QByteArrayView utf8Lines)
{
    const std::vector<Entry> entries = parseLines(utf8Lines);
    // Below half the limit, the doubling that follows cannot pass kLargestSlotCount, which attach
    // would refuse.
    if (entries.size() >= kLargestSlotCount / 2)
        throw FormatError("lexicon: too many words");
    // A power of two lets a mask replace the remainder, and twice the words leaves at least half
    // the slots free. Three words give 8 slots; none give 1, still a free one.
    quint32 slotCount = 1;
    while (slotCount < 2 * entries.size())
        slotCount <<= 1;
    quint64 recordsSize = 0;
    // A record is two 16-bit lengths, then the word and the code without terminators: a 3-byte
    // word with a 5-byte code takes 12 bytes.
    for (const Entry &entry : entries)
        recordsSize += 4 + quint64(entry.word.size()) + quint64(entry.code.size());
    const quint64 recordsOffset = kHeaderSize + 4 * quint64(slotCount);
    const quint64 total = recordsOffset + recordsSize;
    if (total > kLargestTable)
        throw FormatError("lexicon: too large");

    // The zero fill matters: a slot holding 0 is a free slot.
    QByteArray out(qsizetype(total), '\0');
    uchar *data = reinterpret_cast<uchar *>(out.data());
    std::memcpy(data, kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(quint32(entries.size()), data + 8);
    qToLittleEndian<quint32>(slotCount, data + 12);
    qToLittleEndian<quint32>(quint32(recordsOffset), data + 16);
    qToLittleEndian<quint32>(quint32(recordsSize), data + 20);
    qToLittleEndian<quint32>(quint32(total), data + 24);
    uchar *slotArea = data + kHeaderSize;
    quint32 at = 0;
    for (const Entry &entry : entries) {
        uchar *record = data + recordsOffset + at;
        qToLittleEndian<quint16>(quint16(entry.word.size()), record);
        qToLittleEndian<quint16>(quint16(entry.code.size()), record + 2);
        std::memcpy(record + 4, entry.word.data(), size_t(entry.word.size()));
        std::memcpy(record + 4 + entry.word.size(), entry.code.data(), size_t(entry.code.size()));
        quint32 slot = slotHash(entry.word) & (slotCount - 1);
        // On a collision the next slot is tried, wrapping at the end. code() must walk the slots
        // in the same order.
        while (qFromLittleEndian<quint32>(slotArea + 4 * slot) != 0)
            slot = (slot + 1) & (slotCount - 1);
        // Stores the record's offset plus one, so that the first record, at offset 0, is not
        // mistaken for a free slot.
        qToLittleEndian<quint32>(at + 1, slotArea + 4 * slot);
        at += quint32(4 + entry.word.size() + entry.code.size());
    }
    return out;
}

std::shared_ptr<const ZelmoraTtsEnglishLexicon> ZelmoraTtsEnglishLexicon::fromGzip(QByteArrayView gzipBytes)
{
    return fromCompact(compactFromLines(gunzipZaze2KzBundle(gzipBytes)));
}

std::shared_ptr<const ZelmoraTtsEnglishLexicon> ZelmoraTtsEnglishLexicon::fromCompact(QByteArray bytes)
{
    std::shared_ptr<ZelmoraTtsEnglishLexicon> lexicon(new ZelmoraTtsEnglishLexicon);
    // The bytes move into the object before their address is taken, because attach keeps pointers
    // into them.
    lexicon->m_owned = std::move(bytes);
    lexicon->attach(reinterpret_cast<const uchar *>(lexicon->m_owned.constData()), lexicon->m_owned.size());
    return lexicon;
}

std::shared_ptr<const ZelmoraTtsEnglishLexicon> ZelmoraTtsEnglishLexicon::mapFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FormatError("lexicon: cannot open " + path.toStdString());
    struct stat info { };
    // The size is checked before mapping, so a file too short for the header or above the table
    // limit is never mapped and shares the failure below.
    const bool sized = ::fstat(fd, &info) == 0 && info.st_size >= kHeaderSize && quint64(info.st_size) <= kLargestTable;
    void *mapping = sized ? ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd); // the mapping outlives the descriptor
    if (mapping == MAP_FAILED)
        throw FormatError("lexicon: cannot map " + path.toStdString());
    std::shared_ptr<ZelmoraTtsEnglishLexicon> lexicon(new ZelmoraTtsEnglishLexicon);
    // Recorded before attach, which may throw: the destructor then unmaps the file.
    lexicon->m_mapping = mapping;
    lexicon->m_mappingSize = size_t(info.st_size);
    lexicon->attach(static_cast<const uchar *>(mapping), info.st_size);
    return lexicon;
}

// One shared instance that is never attached. With no words counted, code() answers before it
// would touch the slot pointer.
std::shared_ptr<const ZelmoraTtsEnglishLexicon> ZelmoraTtsEnglishLexicon::empty()
{
    static const std::shared_ptr<const ZelmoraTtsEnglishLexicon> none(new ZelmoraTtsEnglishLexicon);
    return none;
}

void ZelmoraTtsEnglishLexicon::attach(const uchar *data, qint64 size)
{
    // The size test must come first, as the comparison and the header reads need those bytes to
    // exist.
    if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        throw FormatError("lexicon: not a compact table");
    const quint32 words = qFromLittleEndian<quint32>(data + 8);
    const quint32 slotCount = qFromLittleEndian<quint32>(data + 12);
    const quint32 recordsOffset = qFromLittleEndian<quint32>(data + 16);
    const quint32 recordsSize = qFromLittleEndian<quint32>(data + 20);
    const quint32 total = qFromLittleEndian<quint32>(data + 24);
    // A free slot must remain, or a probe for a missing word would find no end.
    if (slotCount == 0 || slotCount > kLargestSlotCount || (slotCount & (slotCount - 1)) != 0 || words >= slotCount)
        throw FormatError("lexicon: bad slot count");
    // Computed in 64 bits so that damaged header values cannot wrap round and appear to match.
    if (recordsOffset != kHeaderSize + 4 * quint64(slotCount) || quint64(total) != quint64(size)
        || quint64(recordsOffset) + recordsSize != total)
        throw FormatError("lexicon: sizes do not match the table");
    // The members are set only after every check has passed.
    m_wordCount = words;
    m_slotMask = slotCount - 1;
    m_slots = data + kHeaderSize;
    m_records = data + recordsOffset;
    m_recordsSize = recordsSize;
}

std::optional<QString> ZelmoraTtsEnglishLexicon::code(QStringView word) const
{
    // The listed words are ASCII: their bytes need no encoder and no allocation.
    QVarLengthArray<char, 64> ascii;
    for (const QChar c : word) {
        if (c.unicode() >= 0x80) {
            // One character outside ASCII sends the whole word through UTF-8, and the bytes
            // gathered so far are dropped. ASCII is the same in both, so the two paths look up
            // equal keys.
            const QByteArray utf8 = word.toUtf8();
            return code(QByteArrayView(utf8));
        }
        ascii.append(char(c.unicode()));
    }
    return code(QByteArrayView(ascii.constData(), ascii.size()));
}

// Compares exact bytes, so the case of the key matters.
std::optional<QString> ZelmoraTtsEnglishLexicon::code(QByteArrayView key) const
{
    if (m_wordCount == 0 || key.size() > kLongestField)
        return std::nullopt;
    const quint32 hash = slotHash(key);
    // Every offset is checked before it is read: a damaged file answers "not listed", never reads outside itself.
    for (quint32 probe = 0; probe <= m_slotMask; ++probe) {
        const quint32 ref = qFromLittleEndian<quint32>(m_slots + 4 * ((hash + probe) & m_slotMask));
        // A free slot ends the search, since the builder would have put the word here at the
        // latest.
        if (ref == 0)
            return std::nullopt;
        const quint64 at = ref - 1;
        if (at + 4 > m_recordsSize)
            return std::nullopt;
        const uchar *record = m_records + at;
        const quint16 wordSize = qFromLittleEndian<quint16>(record);
        const quint16 codeSize = qFromLittleEndian<quint16>(record + 2);
        if (at + 4 + wordSize + codeSize > m_recordsSize)
            return std::nullopt;
        // The lengths are compared first, so a listed word that merely begins with the key does
        // not match.
        if (wordSize == key.size() && (wordSize == 0 || std::memcmp(record + 4, key.data(), wordSize) == 0))
            return QString::fromUtf8(reinterpret_cast<const char *>(record + 4 + wordSize), codeSize);
    }
    // Reached when every slot has been tried without meeting a free one, which a damaged table can
    // cause despite the word count in its header.
    return std::nullopt;
}
