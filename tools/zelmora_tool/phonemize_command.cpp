// zelmora-tool phonemize: text on standard input, the synthesiser's input on standard output. Each line is cut
// into chunks as the reading loop cuts a segment, and each chunk gives one output line: the symbol ids, a TAB,
// their codes, a TAB and the symbols (a stressed vowel marked *). An empty result, or a line without a chunk,
// prints an empty line. The English lexicon comes from the bundle beside the program when it is there.
#include "app/platform/files/asset_bundle.h"
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"
#include "tool_command.h"

#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::string joined(const QList<int> &values)
{
    std::string out;
    for (const int value : values) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(value);
    }
    return out;
}

std::string symbols(const ZelmoraTtsPhonemized &result)
{
    QStringList out;
    for (qsizetype i = 0; i < result.length(); ++i) {
        QString symbol = ZelmoraTtsSymbols::kSymbols[result.tokenIds()[i]].toString();
        if (i > 0 && result.stress()[i] == 1)
            symbol += u'*';
        out << symbol;
    }
    return out.join(u' ').toStdString();
}

void print(const ZelmoraTtsPhonemized &result)
{
    if (!result.isEmpty())
        std::cout << joined(result.tokenIds()) << '\t' << joined(result.stress()) << '\t' << symbols(result);
    std::cout << '\n';
}

// A chunk whose symbols reach the model's limit may have been cut there (numbers, spelled out, grow several times
// longer than their digits). It is halved at the space nearest its middle, a single word at its middle character,
// until every piece fits, so that nothing of the text is left out.
void printFitting(const QString &chunk, const ZelmoraTtsG2p::PhonemizeOptions &options)
{
    const ZelmoraTtsPhonemized result = ZelmoraTtsG2p::phonemize(chunk, options);
    const qsizetype middle = chunk.size() / 2;
    const qsizetype before = chunk.lastIndexOf(u' ', middle);
    const qsizetype after = chunk.indexOf(u' ', middle);
    qsizetype cut = before > 0 && (after < 0 || middle - before <= after - middle) ? before : after;
    if (cut <= 0)
        cut = middle > 0 && chunk[middle - 1].isHighSurrogate() ? middle + 1 : middle; // whole characters
    if (result.length() < ZelmoraTtsG2p::kLongestModelInput || cut <= 0 || cut >= chunk.size()) {
        print(result);
        return;
    }
    printFitting(chunk.left(cut).trimmed(), options);
    printFitting(chunk.mid(cut).trimmed(), options);
}

int runPhonemize(const std::vector<std::string> &args)
{
    ZelmoraTtsG2p::PhonemizeOptions options;
    for (const std::string &arg : args) {
        if (arg != "--prosody") {
            std::fprintf(stderr, "phonemize: unknown argument %s\n", arg.c_str());
            return 2;
        }
        options.punctuationProsody = true;
    }
    try {
        ZelmoraTtsLexiconLookup::loadFromGzipBytes(
            AssetBundle::root().load(QStringLiteral("assets/runtime/zelmora_tts_en_lexicon.gz")));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "phonemize: no English lexicon (%s); English goes by the letter rules\n", error.what());
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList chunks
            = ZelmoraTtsChunkSplitter::splitIntoChunks(QString::fromUtf8(line), options.punctuationProsody);
        if (chunks.isEmpty())
            print(ZelmoraTtsPhonemized::empty());
        for (const QString &chunk : chunks)
            printFitting(chunk, options);
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

const ToolCommand phonemizeCommand("phonemize", "phonemize [--prosody]",
    "UTF-8 text on stdin, per chunk of each line the synthesiser's symbol ids, their codes and the symbols on stdout.",
    {{"--prosody", "for a model that reads punctuation as prosody"}}, runPhonemize);

} // namespace
