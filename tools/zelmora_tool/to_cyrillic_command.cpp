// zelmora-tool to-cyrillic: Zaze script on standard input, Kazakh Cyrillic on standard output, line for line,
// converted on the device with the model bundle (the shipped one beside the program unless --bundle names one).
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"
#include "tool_command.h"
#include "tools/zelmora_tool/zaze2kz_engine_loader.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {
int runToCyrillic(const std::vector<std::string> &args)
{
    std::string bundlePath;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--bundle" && i + 1 < args.size()) {
            bundlePath = args[++i];
            continue;
        }
        std::fprintf(stderr, "to-cyrillic: unknown argument %s\n", args[i].c_str());
        return 2;
    }
    try {
        const std::unique_ptr<Zaze2KzCtcEngine> engine = loadZaze2KzEngine(bundlePath);
        // Line by line, so that a pipe sees each line as soon as it is converted.
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromUtf8(line);
            // The engine answers a blank text with the empty one; a blank line keeps its spaces.
            const QString converted = text.trimmed().isEmpty() ? text : engine->convert(text);
            std::cout << Zaze2KzCtcService::normalizeMixedLatinCyrillicTokens(converted).toStdString();
            if (!std::cin.eof())
                std::cout << '\n'; // the last line keeps its missing line break missing
            std::cout.flush();
        }
        return std::cout ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "to-cyrillic: %s\n", error.what());
        return 1;
    }
}

const ToolCommand toCyrillicCommand("to-cyrillic", "to-cyrillic [--bundle FILE]",
    "UTF-8 Zaze on stdin, Cyrillic on stdout, line by line, converted on the device.",
    {{"--bundle FILE", "the model bundle, gzipped or not (default: the shipped one beside the program)"}},
    runToCyrillic);
} // namespace
