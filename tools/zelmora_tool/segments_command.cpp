// zelmora-tool segments FILE: the content file as the article editor writes it back (compact JSON).
#include "app/models/segments/segment_format_error.h"
#include "app/utils/segments/editable_segments_document.h"
#include "tool_command.h"

#include <QFile>
#include <cstdio>

namespace {

int runSegments(const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        std::fputs("usage: zelmora-tool segments FILE\n", stderr);
        return 2;
    }
    QFile file(QString::fromStdString(args.front()));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "segments: cannot read %s: %s\n", args.front().c_str(), qPrintable(file.errorString()));
        return 1;
    }
    const QString content = QString::fromUtf8(file.readAll());
    try {
        const QByteArray json = EditableSegmentsDocument::fromContentJson(content).toContentJson().toUtf8();
        if (std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout) != std::size_t(json.size())
            || std::fflush(stdout) != 0) {
            std::fputs("segments: cannot write the document\n", stderr);
            return 1;
        }
        return 0;
    } catch (const SegmentFormatError &error) {
        std::fprintf(stderr, "segments: %s\n", qPrintable(error.description()));
        return 1;
    }
}

const ToolCommand segmentsCommand("segments", "segments FILE",
    "Prints the segments document in FILE as the article editor writes it back (compact JSON).", {}, runSegments);

} // namespace
