// zelmora-tool render-html: draws an HTML fragment of content as the reader shows a paragraph, into a PNG.
#include "app/models/segments/html_rich_text_parser.h"
#include "app/shell/widget_snapshot.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "tool_command.h"

#include <QFile>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Looks at the text one UTF-16 unit at a time and stops at the first hit, so a single Arabic
// letter in a long Latin text is enough for true. The ranges all lie below 0x10000, so no
// surrogate pair has to be put together. Empty text gives false, which leads the caller to left to
// right.
bool holdsArabicScript(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF)
            || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

// Accepts whole numbers from 1 to 8192 and writes `into` on success alone, so a refused value
// leaves the default as it was. "0", "-5", "9000" and "12px" are all refused, the last because
// toInt wants the entire string to be a number.
bool readNumber(const std::string &text, int &into)
{
    bool ok = false;
    const int value = QString::fromStdString(text).toInt(&ok);
    if (!ok || value <= 0 || value > 8192)
        return false;
    into = value;
    return true;
}

// Returns 2 for a wrong command line, 1 when a file cannot be read or written and 0 once the
// picture is saved. The arguments are checked in full before the input file is opened.
int runRenderHtml(const std::vector<std::string> &args)
{
    std::vector<std::string> paths;
    int width = 640;
    int fontSize = 20;
    // Stays empty until a flag sets it, which is how the later steps know that they still have to
    // find a direction. With both flags given, the last one wins.
    std::optional<Qt::LayoutDirection> direction;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--rtl") {
            direction = Qt::RightToLeft;
        } else if (arg == "--ltr") {
            direction = Qt::LeftToRight;
        } else if ((arg == "--width" || arg == "--font-size") && i + 1 < args.size()) {
            // The increment moves on to the value, while `arg` still refers to the option before
            // it, so the comparison and the message below see the option's name. An option given
            // last, without a value, does not get here: it falls through to the unknown argument
            // branch.
            if (!readNumber(args[++i], arg == "--width" ? width : fontSize)) {
                std::fprintf(stderr, "render-html: %s needs a positive number\n", arg.c_str());
                return 2;
            }
        } else if (arg.starts_with("--")) {
            std::fprintf(stderr, "render-html: unknown argument %s\n", arg.c_str());
            return 2;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::fputs("render-html: give the HTML file and the PNG to write\n", stderr);
        return 2;
    }
    QFile in(QString::fromStdString(paths[0]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render-html: cannot read %s\n", paths[0].c_str());
        return 1;
    }
    const QString html = QString::fromUtf8(in.readAll());

    const TextStyle base {.color = QColor::fromRgba(0xFF1F2937),
        .fontSize = double(fontSize),
        .letterSpacing = 0.3,
        .height = 1.5,
        .fontFamily = u"Noto Sans"_s,
        .fontFamilyFallback = QStringList {u"Noto Naskh Arabic"_s, u"Noto Sans Arabic"_s}};
    const QList<InlineSpan> spans = HtmlRichTextParser::parseHtml(html, base);
    // The direction is settled in three steps, each tried when the one before gave nothing: the
    // flag, then what the fragment itself states, then its script. The script test reads the text
    // of the parsed spans rather than the HTML, so letters inside tags and attributes do not
    // count.
    if (!direction)
        direction = HtmlRichTextParser::extractTextDirection(html);
    if (!direction)
        direction = holdsArabicScript(spanText(spans)) ? Qt::RightToLeft : Qt::LeftToRight;

    // The page lives on the stack and owns the layout, and adding the paragraph to that layout
    // makes it a child of the page. Both are therefore deleted with the page when the function
    // returns.
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *paragraph = new RichParagraph;
    paragraph->setSpans(spans, base);
    paragraph->setTextDirection(direction);
    paragraph->setTextAlign(HtmlRichTextParser::extractTextAlign(html).value_or(TextAlign::Start));
    layout->addWidget(paragraph);
    // The 2 is the device pixel ratio, so the widgets are laid out at `width` but drawn with twice
    // the detail.
    const QImage image = renderWidgetImage(page, width, 2);
    if (!image.save(QString::fromStdString(paths[1]), "PNG")) {
        std::fprintf(stderr, "render-html: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}

// Needs::Gui is asked for because the run function builds widgets, and Qt allows no QWidget before
// a QApplication exists.
const ToolCommand renderHtmlCommand("render-html", "render-html FILE OUT.png [--width N] [--font-size N] [--rtl|--ltr]",
    "Draws the HTML fragment in FILE as the reader shows a paragraph, into OUT.png.",
    {{"--width N", "the page width in pixels (default 640)"}, {"--font-size N", "the base font size (default 20)"},
        {"--rtl, --ltr", "the text direction (default: the fragment's own, else by its script)"}},
    runRenderHtml, ToolCommand::Needs::Gui);

} // namespace
