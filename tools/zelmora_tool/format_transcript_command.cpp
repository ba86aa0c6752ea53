// zelmora-tool format-transcript: a raw transcript on standard input, each line with the phrase repairs, capitals
// and sentence marks of the rule-based editor on standard output.
#include "app/services/secretary/offline_transcript_editor.h"
#include "app/utils/json/json.h"
#include "tool_command.h"

#include <QFile>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

namespace {
int runFormatTranscript(const std::vector<std::string> &args)
{
    bool rulesOnly = false;
    std::string rulesPath;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rules-only") {
            rulesOnly = true;
        } else if (args[i] == "--rules" && i + 1 < args.size()) {
            rulesPath = args[++i];
        } else {
            std::fprintf(stderr, "format-transcript: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
    // The text model is not part of the tool yet, so only the rule pass can run.
    if (!rulesOnly || rulesPath.empty()) {
        std::fprintf(stderr, "format-transcript: give --rules-only and --rules FILE\n");
        return 2;
    }
    QFile file(QString::fromStdString(rulesPath));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "format-transcript: %s: cannot open\n", rulesPath.c_str());
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const std::optional<ordered_json> rules = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!rules) {
        std::fprintf(stderr, "format-transcript: %s: not JSON\n", rulesPath.c_str());
        return 1;
    }
    try {
        const OfflineTranscriptEditor editor = OfflineTranscriptEditor::fromJson(*rules);
        // Line by line, so that a pipe sees each line as soon as it is formatted.
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromUtf8(line);
            std::cout << editor.format(editor.repairSpelling(text)).toStdString();
            if (!std::cin.eof())
                std::cout << '\n';
            std::cout.flush();
        }
        return std::cout ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "format-transcript: %s: %s\n", rulesPath.c_str(), error.what());
        return 1;
    }
}

const ToolCommand formatTranscriptCommand("format-transcript", "format-transcript --rules-only --rules FILE",
    "UTF-8 transcript on stdin, each line repaired, capitalised and punctuated by the text rules on stdout.",
    {{"--rules-only", "use the text rules alone, without the text model"},
        {"--rules FILE", "the text rules (JSON: repairs, bigrams, casing)"}},
    runFormatTranscript);
} // namespace
