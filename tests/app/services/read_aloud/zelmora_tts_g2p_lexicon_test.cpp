/*
 * Tests how English words get their sounds from a word list. Tab-separated lines are gzipped in
 * memory, loaded into ZelmoraTtsLexiconLookup, looked up as compact codes and decoded into phoneme
 * units, and one test carries the result through the whole phonemizer. The loaded table and the
 * AssetBundle root are static state shared by all tests in the process, so the fixture loads a
 * known list before a test and clears both afterwards. The asset test instead writes files to a
 * temporary bundle and lets ensureLoaded choose between the compact table and the gzip list.
 */
#include "app/platform/files/asset_bundle.h"
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"
#include "app/utils/errors/format_error.h"
#include "tests/app/services/read_aloud/zelmora_tts_g2p_phonemizer_testing.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <zlib.h>

using namespace Qt::StringLiterals;
using T = ZelmoraTtsG2pPhonemizerTesting;

// Has external linkage because the testing header declares it for other test files. Returns an
// empty array if zlib can't start the stream.
QByteArray gzipForTest(const QByteArray &text)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound needs the initialised stream and gives an upper limit for the output, so a
    // single deflate call with Z_FINISH has room to write the whole stream.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    // zlib declares the input pointer as non-const by default, but deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case and left uninitialised, so the part beyond total_out
    // must be cut off.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

namespace {

// A line is a word, a tab and a code. The hello line ends in CR LF to show that the CR does not
// become part of the code. The lines without a tab, with an empty word, with an empty or blank
// code and with a capitalised word must not make the load throw, since SetUp loads them for all
// tests of the fixture.
const QByteArray kEntries = "world\tw!7ld\n"
                            "button\tb!2t9n\n"
                            "command\tk2m!1nd\n"
                            "sofa\ts!of2\n"
                            "walk\tw!3k\n"
                            "base\tb!8s\n"
                            "cat\tk!1t\n"
                            "watch\tw!0C\n"
                            "judge\tJ!2J\n"
                            "play\tpl!8\n"
                            "box\tb!0ks\n"
                            "hello\th2l!o\r\n"
                            "ok\t!o k!8\n"
                            "no tab here\n"
                            "\tleadingtab\n"
                            "trailing\t\n"
                            "blank\t   \n"
                            "Upper\t!2p9r\n";

// Loads kEntries before a test. Clearing the bundle root afterwards matters because the asset test
// points it at a temporary directory that is gone by then.
class ZelmoraTtsG2pLexicon : public ::testing::Test {
protected:
    void SetUp() override { ZelmoraTtsLexiconLookup::loadFromGzipBytes(gzipForTest(kEntries)); }
    void TearDown() override
    {
        T::forgetLexicon();
        AssetBundle::setRootDir(QString());
    }
};

TEST_F(ZelmoraTtsG2pLexicon, EntriesAreDecodedWithTheirStress)
{
    // In a code, ! puts the stress on the vowel that follows it. So w!7ld becomes w, a stressed ø
    // with its r, then l and d. Derived words are decoded the same way: catwalk has the code
    // k!1tw3k, where only the first part keeps its stress mark.
    const struct {
        const char16_t *word;
        const char16_t *units;
    } rows[] = {
        {u"world", u"w ø* r l d"}, {u"button", u"b ɑ* t ɪ n"},
        {u"command", u"k ɑ m æ* n d"}, // a 2 before the stress stays ɑ
        {u"sofa", u"s ɔ* w f ɑ"}, // a final 2 stays ɑ
        {u"hello", u"h ɑ l ɔ* w"}, // read through the CR before the LF
        {u"walking", u"w ɔ* k ɪ ŋ"}, {u"catwalk", u"k æ* t w ɔ k"}, {u"Hello", u"h ɑ l ɔ* w"},
        {u"OK", u"ɔ w k ɛ* j"}, // an acronym is spelled even with an entry
        {u"stopped", u"s t ɔ* p ɛ d"}, // no entry, no derivation: the letter rules
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.word).toStdString());
        EXPECT_EQ(T::english(QString::fromUtf16(row.word)), QString::fromUtf16(row.units));
    }
    EXPECT_EQ(T::decode(u"k!2m2nd"_s), u"k ɑ* m ɯ n d"_s); // a 2 after the stress and before the end is reduced
    // A code may hold two stresses: !7 gives ø* r, !5 gives ɑ* j, and the unmarked x gives ɔ j.
    EXPECT_EQ(T::decode(u"!7!5x"_s), u"ø* r ɑ* j ɔ j"_s);
}

// Words missing from the list are built from a listed stem and an ending whose sound follows the
// stem's last sound: k takes s or t, the vowel in play takes z, and the final sounds of watch,
// judge and box take 9z. A compound joins two entries and drops the second stress, so k!1t and
// w!3k give k!1tw3k.
TEST_F(ZelmoraTtsG2pLexicon, InflectionsAndCompoundsAreDerived)
{
    const struct {
        const char16_t *word;
        const char16_t *code; // empty: no code
    } rows[] = {
        {u"walks", u"w!3ks"},
        {u"walking", u"w!3k9N"},
        {u"walked", u"w!3kt"},
        {u"based", u"b!8st"},
        {u"cats", u"k!1ts"},
        {u"plays", u"pl!8z"},
        {u"watches", u"w!0C9z"},
        {u"judges", u"J!2J9z"},
        {u"box's", u"b!0ks9z"},
        {u"boxes", u"b!0ks9z"},
        {u"catwalk", u"k!1tw3k"},
        {u"stopped", u""},
        {u"upper", u""}, // an upper-case word in the list is never found
        {u"trailing", u""},
        {u"blank", u""},
        {u"no tab here", u""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.word).toStdString());
        const std::optional<QString> code = T::lookup(QString::fromUtf16(row.word));
        // A missing code is turned into an empty string so that one column can express both
        // outcomes.
        EXPECT_EQ(code.value_or(QString()), QString::fromUtf16(row.code));
    }
}

// The input has no closing mark, yet a full stop token is expected before <eos>, because the
// phonemizer finishes the sentence itself.
TEST_F(ZelmoraTtsG2pLexicon, PhonemizerReadsWordsFromTheLexicon)
{
    const ZelmoraTtsPhonemized result = ZelmoraTtsG2p::phonemize(u"hello world"_s, {});
    EXPECT_EQ(T::render(result), u"<bos> h ɑ l ɔ* w <sp> w ø* r l d . <eos>"_s);
}

// The first input is no gzip stream; the second unpacks correctly but holds bytes that are not
// valid UTF-8. A direct load reports both by throwing, whereas ensureLoaded must swallow such
// failures.
TEST_F(ZelmoraTtsG2pLexicon, BrokenBytesFailADirectLoad)
{
    EXPECT_THROW(ZelmoraTtsLexiconLookup::loadFromGzipBytes("not gzip"), FormatError);
    EXPECT_THROW(ZelmoraTtsLexiconLookup::loadFromGzipBytes(gzipForTest("bad\t\xff\xfe\n")), FormatError);
}

// The compact table is read when the bundle has a sound one; otherwise the gzip list, otherwise nothing.
TEST_F(ZelmoraTtsG2pLexicon, LoadingFromTheAssetsEndsEvenWhenTheAssetIsBroken)
{
    // The compact table gives walk a different vowel code than the gzip lists do, so the code
    // found shows which asset was read.
    const QByteArray compact = ZelmoraTtsEnglishLexicon::compactFromLines("walk\tw!0k\n");
    const struct {
        const char *name;
        std::optional<QByteArray> gzip;
        std::optional<QByteArray> compact;
        const char16_t *walk; // the code found, or empty
    } rows[] = {
        {"missing", std::nullopt, std::nullopt, u""},
        {"notGzip", QByteArray("walk\tw!3k\n"), std::nullopt, u""},
        {"truncated", gzipForTest(kEntries).left(20), std::nullopt, u""},
        {"good", gzipForTest("walk\tw!3k\n"), std::nullopt, u"w!3k"},
        {"compactOnly", std::nullopt, compact, u"w!0k"},
        {"compactBeforeGzip", gzipForTest("walk\tw!3k\n"), compact, u"w!0k"},
        {"truncatedCompactThenGzip", gzipForTest("walk\tw!3k\n"), compact.chopped(1), u"w!3k"},
        {"truncatedCompactAlone", std::nullopt, compact.chopped(1), u""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, walk would still be found in the table from SetUp or from the previous
        // row.
        T::forgetLexicon();
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(u"assets/runtime"_s));
        // ASSERT_TRUE needs a function returning void and leaves only this lambda, not the test.
        // The file is closed when the lambda ends, so its bytes are on disk before the load
        // starts.
        const auto put = [&](const QString &name, const std::optional<QByteArray> &bytes) {
            if (!bytes)
                return;
            QFile file(root.filePath(u"assets/runtime/"_s + name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*bytes);
        };
        put(u"zelmora_tts_en_lexicon.gz"_s, row.gzip);
        put(u"zelmora_tts_en_lexicon.bin"_s, row.compact);
        AssetBundle::setRootDir(root.path());
        FakeClock clock;
        // Two callers at once share one load.
        QCoro::Task<> first = ZelmoraTtsLexiconLookup::ensureLoaded();
        QCoro::Task<> second = ZelmoraTtsLexiconLookup::ensureLoaded();
        // Both tasks are created before either is run to its end, and neither may throw, even for
        // a broken asset.
        EXPECT_NO_THROW(runTask(clock, std::move(first)));
        EXPECT_NO_THROW(runTask(clock, std::move(second)));
        EXPECT_EQ(T::lookup(u"walk"_s).value_or(QString()), QString::fromUtf16(row.walk));
        // The three pronunciations differ, so this also proves that the English reader falls back
        // to the letter rules when no table was loaded.
        const std::map<QString, QString> spoken
            = {{u""_s, u"w æ* l k"_s}, {u"w!3k"_s, u"w ɔ* k"_s}, {u"w!0k"_s, u"w ɑ* k"_s}}; // "" by the letter rules
        EXPECT_EQ(T::english(u"walk"_s), spoken.at(QString::fromUtf16(row.walk)));
    }
}

// Keys that climb with .., start with a slash, are empty or hold an empty segment must be refused
// by both load and filePath.
TEST(AssetBundleKeys, KeysNeverLeaveTheBundle)
{
    const AssetBundle bundle(u"/nonexistent-bundle"_s);
    for (const QString &key : {u"../etc/passwd"_s, u"/etc/passwd"_s, u"assets/../../x"_s, u""_s, u"assets//x"_s}) {
        EXPECT_THROW(bundle.load(key), AssetBundle::Error) << key.toStdString();
        EXPECT_THROW(bundle.filePath(key), AssetBundle::Error) << key.toStdString();
    }
}

} // namespace
