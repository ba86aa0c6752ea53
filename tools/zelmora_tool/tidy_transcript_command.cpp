// zelmora-tool tidy-transcript: a dictated text on standard input, the text without fillers and repeats, its marks
// and capitals tidied (or, with --summary, cut to a few of its sentences), on standard output.
#include "app/services/secretary/ai_secretary_r4_runtime.h"
#include "tool_command.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

namespace {
int runTidyTranscript(const std::vector<std::string> &args)
{
    bool summary = false;
    for (const std::string &arg : args) {
        if (arg != "--summary") {
            std::fprintf(stderr, "tidy-transcript: unknown argument %s\n", arg.c_str());
            return 2;
        }
        summary = true;
    }
    // The whole text at once: repeats and sentences run across line breaks.
    const std::string input {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const QString text = QString::fromUtf8(input);
    const QString tidied = summary ? AiSecretaryR4Runtime::defaultSummarizeTranscript(text)
                                   : AiSecretaryR4Runtime::defaultCleanupTranscript(text);
    std::cout << tidied.toStdString() << '\n';
    std::cout.flush();
    return std::cout ? 0 : 1;
}

const ToolCommand tidyTranscriptCommand("tidy-transcript", "tidy-transcript [--summary]",
    "UTF-8 dictated text on stdin, without fillers and repeats and with tidy marks and capitals on stdout.",
    {{"--summary", "print at most five of the tidied text's sentences, spread over it"}}, runTidyTranscript);
} // namespace
