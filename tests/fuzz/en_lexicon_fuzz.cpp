// libFuzzer target for the English pronunciation lexicon: a gzip list, a compact table (in memory and mapped from
// a file) or, for anything else, the word<TAB>code lines. Failures are FormatError. Promises: the compact table of
// the same lines is the same bytes; it loads, holds one word per distinct word and finds each word's code in the
// word's last line; a table that loads answers every lookup from inside itself.
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/utils/errors/format_error.h"
#include "tests/fuzz/fuzz_support.h"

#include <QHash>
#include <cstring>

namespace {

const QStringList kProbes {
    QStringLiteral("the"), QStringLiteral("a"), QString(), QStringLiteral("café"), QStringLiteral("x\tq")};

void lookUp(const ZelmoraTtsEnglishLexicon &lexicon)
{
    for (const QString &word : kProbes)
        lexicon.code(word);
}

// The last line of each word, as the table keeps it.
QHash<QByteArray, QByteArray> lastLines(const QByteArray &lines)
{
    QHash<QByteArray, QByteArray> last;
    for (const QByteArray &line : lines.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0 && !line.mid(tab + 1).trimmed().isEmpty())
            last.insert(line.left(tab), line.mid(tab + 1));
    }
    return last;
}

void checkLines(const QByteArray &lines)
{
    QByteArray compact;
    try {
        compact = ZelmoraTtsEnglishLexicon::compactFromLines(lines);
    } catch (const FormatError &) {
        fuzz::check(!QByteArrayView(lines).isValidUtf8(), "UTF-8 lines make a table");
        return;
    }
    fuzz::check(ZelmoraTtsEnglishLexicon::compactFromLines(lines) == compact, "the same lines give the same bytes");
    std::shared_ptr<const ZelmoraTtsEnglishLexicon> lexicon;
    try {
        lexicon = ZelmoraTtsEnglishLexicon::fromCompact(compact);
    } catch (const FormatError &error) {
        fuzz::fail("a table made from lines loads", QString::fromUtf8(error.what()));
    }
    lookUp(*lexicon);
    const QHash<QByteArray, QByteArray> last = lastLines(lines);
    for (auto it = last.begin(); it != last.end(); ++it) {
        if (it.key().size() > 0xFFFF || it.value().size() > 0xFFFF)
            continue; // too long for a record: left out
        const std::optional<QString> code = lexicon->code(QString::fromUtf8(it.key()));
        if (!code) {
            // Lines whose code is only white space that trimmed() does not know are skipped by the table.
            fuzz::check(QString::fromUtf8(it.value()).trimmed().isEmpty(), "a listed word is found",
                QString::fromUtf8(it.key()));
            continue;
        }
        fuzz::check(!code->isEmpty() && it.value().contains(code->toUtf8()), "a word's code comes from its last line",
            QString::fromUtf8(it.key()) + u'\t' + *code);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("\x1f\x8b")) {
        try {
            lookUp(*ZelmoraTtsEnglishLexicon::fromGzip(bytes));
            checkLines(gunzipZaze2KzBundle(bytes));
        } catch (const FormatError &) {
        }
    } else if (bytes.startsWith("ZTENLEX1")) {
        try {
            lookUp(*ZelmoraTtsEnglishLexicon::fromCompact(bytes));
        } catch (const FormatError &) {
        }
        const std::filesystem::path file = fuzz::writeScratchFile("lexicon.bin", bytes);
        try {
            lookUp(*ZelmoraTtsEnglishLexicon::mapFile(QString::fromStdString(file.string())));
        } catch (const FormatError &) {
        }
    } else {
        checkLines(bytes);
    }
    return 0;
}
