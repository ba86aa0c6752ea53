// zelmora-tool to-zaze: Cyrillic Kazakh on standard input, Zaze script on standard output, line for line.
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "tool_command.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {
int runToZaze(const std::vector<std::string> &args)
{
    bool kazakhOnly = false;
    for (const std::string &arg : args) {
        if (arg != "--kazakh-only") {
            std::fprintf(stderr, "to-zaze: unknown argument %s\n", arg.c_str());
            return 2;
        }
        kazakhOnly = true;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString text = QString::fromUtf8(line);
        const QString zaze = kazakhOnly ? Kz2ZazeService::kz2zazeKazakhOnly(text) : Kz2ZazeService::kz2zaze(text);
        std::cout << zaze.toStdString();
        if (!std::cin.eof())
            std::cout << '\n'; // the last line keeps its missing line break missing
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

const ToolCommand toZazeCommand("to-zaze", "to-zaze [--kazakh-only]",
    "UTF-8 Cyrillic on stdin, Zaze on stdout, line by line.",
    {{"--kazakh-only", "convert only sentences that read as Kazakh; Russian stays in Cyrillic"}}, runToZaze);
} // namespace
