// zelmora-tool segments [--parse] FILE: the content file as the article editor writes it back (compact JSON), or
// with --parse what the editor's document parser makes of it (JSON or tag markup).
#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_format_error.h"
#include "app/models/segments/segment_parser.h"
#include "app/platform/system/system_clock.h"
#include "tool_command.h"

#include <QFile>
#include <cstdio>

namespace {

// Writes the UTF-8 bytes as they are and adds no newline, so the output is exactly the document.
// True needs both a full write and a good flush, since an error can stay hidden in the buffer
// until then.
bool writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

int runSegments(const std::vector<std::string> &args)
{
    // The flag counts only in first place, and the number of arguments must then match exactly.
    // "FILE --parse" is refused because it has two arguments where one is expected, and "--parse"
    // alone because its file is missing.
    const bool parse = !args.empty() && args.front() == "--parse";
    if (args.size() != (parse ? 2u : 1u)) {
        std::fputs("usage: zelmora-tool segments [--parse] FILE\n", stderr);
        return 2;
    }
    const std::string &path = args.back();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "segments: cannot read %s: %s\n", path.c_str(), qPrintable(file.errorString()));
        return 1;
    }
    const QString content = QString::fromUtf8(file.readAll());
    QString out;
    if (parse) {
        const SegmentParseResult result = parseSegmentsFromJson(content);
        if (result.error) {
            std::fprintf(stderr, "segments: %s\n", qPrintable(*result.error));
            return 1;
        }
        // A result with neither an error nor normalised JSON prints nothing and still succeeds.
        out = result.normalizedJson.value_or(QString());
    } else {
        // The two ways report trouble differently: the parser above returns an error in its
        // result, while the editor's document throws. Both end in one line on stderr and exit code
        // 1.
        try {
            // Declared ahead of the conversion because the document is given its address; it
            // outlives the temporary document in the next statement.
            const SystemClock clock;
            out = EditableSegmentsDocument::fromContentJson(content, &clock).toContentJson();
        } catch (const SegmentFormatError &error) {
            std::fprintf(stderr, "segments: %s\n", qPrintable(error.description()));
            return 1;
        }
    }
    // Reached only after the conversion has succeeded, so a failed one leaves stdout empty.
    if (!writeOut(out)) {
        std::fputs("segments: cannot write the document\n", stderr);
        return 1;
    }
    return 0;
}

const ToolCommand segmentsCommand("segments", "segments [--parse] FILE",
    "Prints the segments document in FILE as the article editor writes it back (compact JSON).",
    {{"--parse",
        "print what the editor's document parser makes of FILE (JSON or tag markup): its normalised "
        "JSON, or its error and exit 1"}},
    runSegments);

} // namespace
