// zelmora-tool phonemize: text on standard input, for each line the synthesiser's input on standard output:
// the symbol ids, a TAB, their codes, a TAB and the symbols (a stressed vowel marked *). An empty result prints
// an empty line. The English lexicon comes from the bundle beside the program when it is there.
#include "app/platform/asset_bundle.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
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

int run(const std::vector<std::string> &args)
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
        ZelmoraTtsG2p::loadEnglishLexiconFromGzipBytes(
            AssetBundle::root().load(QStringLiteral("assets/runtime/zelmora_tts_en_lexicon.gz")));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "phonemize: no English lexicon (%s); English goes by the letter rules\n", error.what());
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const ZelmoraTtsPhonemized result = ZelmoraTtsG2p::phonemize(QString::fromUtf8(line), options);
        if (!result.isEmpty())
            std::cout << joined(result.tokenIds()) << '\t' << joined(result.stress()) << '\t' << symbols(result);
        std::cout << '\n';
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

const ToolCommand phonemize("phonemize", "phonemize [--prosody]",
    "UTF-8 text on stdin, per line the synthesiser's symbol ids, their codes and the symbols on stdout.",
    {{"--prosody", "for a model that reads punctuation as prosody"}}, run);

} // namespace
