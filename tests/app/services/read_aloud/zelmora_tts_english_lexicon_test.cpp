/*
 * Checks a word-to-code table from list text to lookup. compactFromLines turns tab-separated lines
 * into one byte table, fromCompact or mapFile checks and opens that table, and code answers a word
 * with its code or with nothing. Damage tests start from a good table and overwrite single fields:
 * a bad header must throw FormatError on opening, while bad slots or records show up only as
 * failed lookups. The last test ties the built table to the list it comes from, so the byte layout
 * must stay deterministic.
 */
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/utils/errors/format_error.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Lexicon = ZelmoraTtsEnglishLexicon;

// Eight lines leave four words: walk, hello, cat and café. The \r before a line end is dropped,
// and a line without a tab, with an empty word or with a code of nothing but spaces (a no-break
// space counts) is skipped without an error.
const QByteArray kLines = "walk\tw!3k\n"
                          "hello\th2l!o\r\n"
                          "cat\tk!1t\n"
                          "walk\tw!0k\n" // a later line wins
                          "caf\xc3\xa9\tk!1f8\n"
                          "no tab\n"
                          "\tleading\n"
                          "blank\t \xc2\xa0\n";

// Keeps the optional whole, so a missing word compares unequal to the expected code and fails the
// check instead of being dereferenced.
std::optional<QString> codeOf(const Lexicon &lexicon, const QString &word)
{
    return lexicon.code(word);
}

TEST(ZelmoraTtsEnglishLexicon, TableOfLinesAnswersAsTheListSays)
{
    const std::shared_ptr<const Lexicon> lexicon = Lexicon::fromCompact(Lexicon::compactFromLines(kLines));
    EXPECT_EQ(lexicon->size(), 4u);
    EXPECT_EQ(codeOf(*lexicon, u"walk"_s), u"w!0k"_s);
    EXPECT_EQ(codeOf(*lexicon, u"hello"_s), u"h2l!o"_s);
    EXPECT_EQ(codeOf(*lexicon, u"café"_s), u"k!1f8"_s);
    // The whole word must match exactly: "wal" is a prefix of a listed word, "walks" an extension
    // of one, and "Walk" differs only in case.
    for (const QString &missing : {u"blank"_s, u"no tab"_s, u""_s, u"wal"_s, u"walks"_s, u"Walk"_s}) {
        SCOPED_TRACE(missing.toStdString());
        EXPECT_FALSE(lexicon->code(missing).has_value());
    }
    // The same words in another order give the same bytes, so a table can be compared with its list.
    EXPECT_EQ(
        Lexicon::compactFromLines("cat\tk!1t\nwalk\tw!0k\n"), Lexicon::compactFromLines("walk\tw!0k\ncat\tk!1t\n"));
    // Bytes that are not valid UTF-8 refuse the whole list, unlike the malformed lines above,
    // which are skipped. An empty list is still a valid table.
    EXPECT_THROW(Lexicon::compactFromLines("bad\t\xff\n"), FormatError);
    EXPECT_TRUE(Lexicon::fromCompact(Lexicon::compactFromLines(""))->isEmpty());
}

// Writes in the table's little-endian order on any host. The offset counts bytes and is not
// checked, so the caller must keep at + 4 within the table.
void putU32(QByteArray &table, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, table.data() + at);
}

TEST(ZelmoraTtsEnglishLexicon, DamagedHeadersAreRefused)
{
    // Byte offsets used below: 12 holds the slot count, 16 the offset of the records and 20 their
    // size. The size 0xFFFFFFF0 tests the arithmetic too: added to 32 in 32 bits it wraps to 16,
    // which would look as if it fits.
    const QByteArray good = Lexicon::compactFromLines("walk\tw!3k\ncat\tk!1t\n");
    const struct {
        const char *name;
        std::function<void(QByteArray &)> damage;
    } rows[] = {
        {"magic", [](QByteArray &t) { t[0] = 'X'; }},
        {"truncated", [](QByteArray &t) { t.chop(1); }},
        {"trailingBytes", [](QByteArray &t) { t.append('\0'); }},
        {"shortHeader", [](QByteArray &t) { t.truncate(20); }},
        {"slotsNotAPowerOfTwo", [](QByteArray &t) { putU32(t, 12, 3); }},
        {"noFreeSlot", [](QByteArray &t) { putU32(t, 8, 4); }},
        {"recordsOffset", [](QByteArray &t) { putU32(t, 16, qFromLittleEndian<quint32>(t.constData() + 16) + 4); }},
        {"recordsSize", [](QByteArray &t) { putU32(t, 20, 0xFFFF'FFF0u); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row damages its own copy; the first write detaches it, so good stays intact for the
        // next row.
        QByteArray table = good;
        row.damage(table);
        EXPECT_THROW(Lexicon::fromCompact(table), FormatError);
    }
}

// A table whose header holds but whose slots or records point astray answers "not listed" and reads nothing
// outside itself; a probe ends after one round even when no slot is free.
TEST(ZelmoraTtsEnglishLexicon, DamagedSlotsAndRecordsAnswerNothing)
{
    const QByteArray good = Lexicon::compactFromLines("walk\tw!3k\ncat\tk!1t\n");
    // The sizes are read back from the built table, so the damage lands correctly whatever slot
    // count the builder chose for two words.
    const quint32 slotCount = qFromLittleEndian<quint32>(good.constData() + 12);
    const quint32 recordsSize = qFromLittleEndian<quint32>(good.constData() + 20);
    // The slots start at byte 32, four bytes each, so slot 3 is at 44. The records follow at 32 +
    // 4 * slotCount, where the second row overwrites the first record's leading 16 bits with
    // 0xFFFF.
    const auto everySlot = [slotCount](QByteArray &t, quint32 ref) {
        for (quint32 i = 0; i < slotCount; ++i)
            putU32(t, 32 + 4 * i, ref);
    };
    const struct {
        const char *name;
        std::function<void(QByteArray &)> damage;
    } rows[] = {
        {"slotPastTheRecords", [&](QByteArray &t) { everySlot(t, recordsSize + 1); }},
        {"recordRunsPastTheEnd",
            [&](QByteArray &t) { qToLittleEndian<quint16>(0xFFFF, t.data() + 32 + 4 * slotCount); }},
        {"everySlotTaken", [&](QByteArray &t) { everySlot(t, 1); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray table = good;
        row.damage(table);
        const std::shared_ptr<const Lexicon> lexicon = Lexicon::fromCompact(table);
        // One of the two words may still be found: with each slot set to 1 they all lead to the
        // same record, and a broken first record leaves the other intact. Both at once would mean
        // the damage had no effect.
        EXPECT_FALSE(lexicon->code(u"walk"_s).has_value() && lexicon->code(u"cat"_s).has_value());
        EXPECT_FALSE(lexicon->code(u"dog"_s).has_value());
    }
}

TEST(ZelmoraTtsEnglishLexicon, CompactFileIsReadInPlace)
{
    // Declared first so that it is destroyed last: the lexicon and the file go before the
    // directory is removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"lexicon.bin"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Lexicon::compactFromLines(kLines));
    // Closing flushes the buffered bytes; without it mapFile could see a short table and refuse
    // it.
    file.close();
    const std::shared_ptr<const Lexicon> lexicon = Lexicon::mapFile(file.fileName());
    EXPECT_EQ(codeOf(*lexicon, u"cat"_s), u"k!1t"_s);
    EXPECT_THROW(Lexicon::mapFile(dir.filePath(u"missing.bin"_s)), FormatError);
}

// The build writes the compact table from the committed gzip list; the two must hold the same words.
TEST(ZelmoraTtsEnglishLexicon, ShippedCompactTableMatchesTheGzipList)
{
    QFile gzip(testPaths::source(QStringLiteral("assets/runtime/zelmora_tts_en_lexicon.gz")));
    QFile compact(testPaths::build(QStringLiteral("Resources/assets/runtime/zelmora_tts_en_lexicon.bin")));
    ASSERT_TRUE(gzip.open(QIODevice::ReadOnly));
    ASSERT_TRUE(compact.open(QIODevice::ReadOnly));
    const QByteArray fromList = Lexicon::compactFromLines(gunzipZaze2KzBundle(gzip.readAll()));
    // A plain truth check, because a mismatch reported by EXPECT_EQ would print both tables in
    // full.
    EXPECT_TRUE(compact.readAll() == fromList);
    const std::shared_ptr<const Lexicon> shipped = Lexicon::mapFile(compact.fileName());
    // Equality alone would also hold if the list and the table were both cut short, so the size
    // and one known word are checked as well.
    EXPECT_GT(shipped->size(), 100'000u);
    EXPECT_EQ(codeOf(*shipped, u"hello"_s), u"h2l!o"_s);
}

} // namespace
