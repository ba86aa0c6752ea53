// zelmora-tool format-transcript: a raw transcript on standard input, formatted on standard output. With
// --rules-only each line gets the phrase repairs, capitals and sentence marks of the rule-based editor as soon as it
// is read; otherwise the whole text goes through the app's pipeline (repairs, spelling, rule, model, rule).
#include "app/services/secretary/ai_transcript_finalizer.h"
#include "app/services/secretary/kazakh_transcript_model.h"
#include "app/services/secretary/offline_transcript_editor.h"
#include "app/utils/json/json.h"
#include "tool_command.h"
#include "tools/zelmora_tool/transcript_text_files.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {
// Loads the rules, builds the editor from them, then either formats standard input line by line or
// sends it as a whole through the model. Exit code 2 means wrong arguments, 1 a file, JSON or
// output failure.
int runFormatTranscript(const std::vector<std::string> &args)
{
    bool rulesOnly = false;
    std::string rulesPath;
    std::string modelPath;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rules-only") {
            rulesOnly = true;
        } else if (args[i] == "--rules" && i + 1 < args.size()) {
            // Steps over the value so that the loop doesn't read it as an option. A "--rules" or
            // "--model" at the very end has no value and falls through to the unknown-argument
            // error.
            rulesPath = args[++i];
        } else if (args[i] == "--model" && i + 1 < args.size()) {
            modelPath = args[++i];
        } else {
            std::fprintf(stderr, "format-transcript: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
    // Checked after the loop because the two options may come in either order.
    if (rulesOnly && rulesPath.empty()) {
        std::fprintf(stderr, "format-transcript: give --rules FILE with --rules-only\n");
        return 2;
    }
    // The path stays empty when --rules wasn't given, and the shipped file named last is meant for
    // that case.
    const std::optional<QByteArray> bytes = readTranscriptTextFile(
        "format-transcript", rulesPath, "assets/runtime/secretary_text_rules.json");
    if (!bytes)
        return 1;
    const std::string rulesName = rulesPath.empty() ? "text rules" : rulesPath;
    const std::optional<ordered_json> rules = json::parse(std::string_view(bytes->constData(), size_t(bytes->size())));
    if (!rules) {
        std::fprintf(stderr, "format-transcript: %s: not JSON\n", rulesName.c_str());
        return 1;
    }
    try {
        // Both modes use this editor, so bad rules end the command before any input is read.
        const OfflineTranscriptEditor editor = OfflineTranscriptEditor::fromJson(*rules);
        if (!rulesOnly) {
            // Loaded in this branch alone, so --rules-only works without a model file.
            const std::optional<QByteArray> model
                = readTranscriptTextFile("format-transcript", modelPath, "assets/runtime/secretary_text_model.gz");
            if (!model)
                return 1;
            // Reads up to the end of the input with its line breaks, so nothing is printed until
            // the sender closes the pipe.
            const std::string input {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
            const QString text = QString::fromStdString(input);
            std::cout << formatKazakhTranscript(KazakhTranscriptModel::fromGzip(*model), editor, text).toStdString();
            return std::cout ? 0 : 1;
        }
        // Line by line, so that a pipe sees each line as soon as it is formatted.
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromUtf8(line);
            // Spelling repairs come first, so that format() sees the repaired words.
            std::cout << editor.format(editor.repairSpelling(text)).toStdString();
            // getline() reaches the end of input only when the last line has no newline, so the
            // output ends as the input did: "a\nb" gives two lines without a final newline, "a\n"
            // gives one line with it.
            if (!std::cin.eof())
                std::cout << '\n';
            std::cout.flush();
        }
        // The stream keeps its error state, so a write that failed on an earlier line still gives
        // code 1 here.
        return std::cout ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "format-transcript: %s: %s\n", rulesName.c_str(), error.what());
        return 1;
    }
}

const ToolCommand formatTranscriptCommand("format-transcript", "format-transcript [--rules-only] [--rules FILE] [--model FILE]",
    "UTF-8 transcript on stdin, repaired, spelt, capitalised and punctuated on stdout.",
    {{"--rules-only", "the text rules alone, line by line, without the text model (needs --rules)"},
        {"--rules FILE", "the text rules (JSON: repairs, bigrams, casing); the shipped rules when absent"},
        {"--model FILE", "the gzip-compressed text model; the shipped model when absent"}},
    runFormatTranscript);
} // namespace
