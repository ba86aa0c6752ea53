// zelmora-tool normalize: text on standard input, the text as read aloud (numbers, dates, formulas and
// abbreviations in Kazakh words) on standard output, line for line.
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "tool_command.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {
int runNormalize(const std::vector<std::string> &args)
{
    bool punctuationProsody = false;
    for (const std::string &arg : args) {
        if (arg != "--punctuation-prosody") {
            std::fprintf(stderr, "normalize: unknown argument %s\n", arg.c_str());
            return 2;
        }
        punctuationProsody = true;
    }
    // Line by line: the reader normalises chunks of a line, never text across a paragraph break.
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString text = QString::fromUtf8(line);
        std::cout << ZelmoraTtsG2p::normalizeKazakhText(text, punctuationProsody).toStdString();
        if (!std::cin.eof())
            std::cout << '\n';
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

const ToolCommand normalizeCommand("normalize", "normalize [--punctuation-prosody]",
    "UTF-8 text on stdin, the text as read aloud (numbers, dates, abbreviations in words) on stdout, line by line.",
    {{"--punctuation-prosody", "for a model that reads punctuation as prosody: parentheses are kept"}}, runNormalize);
} // namespace
