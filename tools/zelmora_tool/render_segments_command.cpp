// zelmora-tool render-segments: draws every segment of a content document as the reader shows it, into pages.
#include "app/models/segments/segment_parser.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "segment_pages.h"
#include "tool_command.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Accepts 100 to 8192 and leaves `into` alone on failure. The lower bound keeps room for content
// once the page margins are taken off: a width of 100 loses 16 on each side and leaves 68.
bool readSize(const std::string &text, int &into)
{
    bool ok = false;
    const int value = QString::fromStdString(text).toInt(&ok);
    if (!ok || value < 100 || value > 8192)
        return false;
    into = value;
    return true;
}

// Reads and parses the document before it touches the output folder, so a document that cannot be
// read or parsed leaves no new folder behind. Returns 2 for a wrong command line and 1 for a
// failure in reading, parsing or writing.
int runRenderSegments(const std::vector<std::string> &args)
{
    std::vector<std::string> paths;
    int width = 600;
    int pageHeight = 900;
    bool dark = false;
    bool zaze = false;
    bool flat = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--dark") {
            dark = true;
        } else if (arg == "--zaze") {
            zaze = true;
        } else if (arg == "--flat") {
            flat = true;
        } else if ((arg == "--width" || arg == "--page-height") && i + 1 < args.size()) {
            // Steps over the value as well, so the loop does not take it for a path. The reference
            // `arg` keeps pointing at the option, which picks the variable to fill and names the
            // option in the message.
            if (!readSize(args[++i], arg == "--width" ? width : pageHeight)) {
                std::fprintf(stderr, "render-segments: %s needs a number from 100 to 8192\n", arg.c_str());
                return 2;
            }
        } else if (arg.starts_with("--")) {
            std::fprintf(stderr, "render-segments: unknown argument %s\n", arg.c_str());
            return 2;
        } else {
            // Whatever does not start with two dashes is a path, wherever it stands among the
            // options. The order of the two paths matters: the document first, then the folder.
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::fputs("render-segments: give the document and the folder to write the pages to\n", stderr);
        return 2;
    }
    QFile in(QString::fromStdString(paths[0]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render-segments: cannot read %s\n", paths[0].c_str());
        return 1;
    }
    const SegmentParseResult parsed = parseSegmentsFromJson(QString::fromUtf8(in.readAll()));
    if (parsed.error) {
        std::fprintf(stderr, "render-segments: %s\n", qPrintable(*parsed.error));
        return 1;
    }
    const QDir out(QString::fromStdString(paths[1]));
    // mkpath also makes missing parent folders, so a nested path such as out/a/b works in one go.
    // A folder that exists is used as it is.
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "render-segments: cannot make %s\n", paths[1].c_str());
        return 1;
    }

    RichTextSegmentOptions options;
    // Both colours depend on the same flag, so text and background change together. The background
    // is used again when the pages are drawn, for the page widget and for the image behind it.
    options.render.settings = {.fontSize = 18,
        .lineHeight = 1.6,
        .isDarkMode = dark,
        .textColor = dark ? QColor::fromRgba(0xFFE5E7EB) : QColor::fromRgba(0xFF1F2937),
        .backgroundColor = QColor::fromRgba(dark ? 0xFF111827 : 0xFFFFFFFF)};
    if (zaze) {
        // As the reading screens do under the Zaze script: the memoised conversion, right to left.
        options.render.textTransform = [](const QString &text) { return ZazeTextTransformer::convert(text); };
        // Without this the direction stays unset, and renderPages then lays the pages out from
        // left to right.
        options.render.textDirection = Qt::RightToLeft;
    }
    options.render.flatRendering = flat;

    // The size options go in unchanged; renderPages itself takes the margins off. An empty list of
    // segments gives no pages, and the command then prints "0 pages" and succeeds.
    const QList<QImage> pages = segmentPages::renderPages(parsed.segments, options, width, pageHeight);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Numbers start at 1 and are filled with zeros to three digits, so the files sort in page
        // order by name: index 0 becomes page-001.png and index 41 page-042.png. From the
        // thousandth page on, the number simply grows to four digits.
        const QString name = u"page-%1.png"_s.arg(i + 1, 3, 10, QChar(u'0'));
        if (!pages[i].save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "render-segments: cannot write %s\n", qPrintable(out.filePath(name)));
            // Stops at the first page that cannot be saved; the pages written before it stay in
            // the folder.
            return 1;
        }
    }
    std::printf("%lld pages\n", static_cast<long long>(pages.size()));
    // printf may only have filled a buffer, so an output error can first show when it is flushed.
    // Checking the flush turns a lost page count into exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const ToolCommand renderSegmentsCommand("render-segments",
    "render-segments FILE OUT_DIR [--width N] [--page-height N] [--dark] [--zaze] [--flat]",
    "Draws each segment of the content document in FILE as the reader shows it, into OUT_DIR/page-001.png on.",
    {{"--width N", "the page width in pixels (default 600)"},
        {"--page-height N", "the most a page holds before the next segment starts a new one (default 900)"},
        {"--dark", "the dark reading look"}, {"--zaze", "the Zaze script: converted text, right to left"},
        {"--flat", "flat drawing, as page-curl flaps and PDF pages are drawn"}},
    runRenderSegments, ToolCommand::Needs::Gui);

} // namespace
