// zelmora-tool en-lexicon: the read-aloud English lexicon (the gzip asset of word<TAB>code lines) written as the
// compact table that the program reads in place. The build runs it for the bundle's Resources.
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "tool_command.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {
int runEnLexicon(const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        std::fputs("usage: zelmora-tool en-lexicon LEXICON.gz OUT\n", stderr);
        return 2;
    }
    try {
        QFile in(QString::fromStdString(args[0]));
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(args[0] + ": cannot open");
        const QByteArray table = ZelmoraTtsEnglishLexicon::compactFromLines(gunzipZaze2KzBundle(in.readAll()));
        // The reader must accept what is written.
        const quint32 words = ZelmoraTtsEnglishLexicon::fromCompact(table)->size();
        QSaveFile out(QString::fromStdString(args[1]));
        if (!out.open(QIODevice::WriteOnly) || out.write(table) != table.size() || !out.commit())
            throw std::runtime_error(args[1] + ": cannot write");
        std::printf("%s: %u words, %lld bytes\n", args[1].c_str(), words, static_cast<long long>(table.size()));
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "en-lexicon: %s\n", error.what());
        return 1;
    }
}

const ToolCommand enLexiconCommand("en-lexicon", "en-lexicon LEXICON.gz OUT",
    "Writes the gzipped English pronunciation lexicon as the compact table the program maps in place.", {},
    runEnLexicon);
} // namespace
