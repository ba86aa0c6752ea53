// libFuzzer target for the HTML readers of content: the rich-text parser with its alignment and direction, and the
// text content of a fragment. Nothing throws; text without markup or character references keeps its characters.
#include "app/models/segments/html_rich_text_parser.h"
#include "app/models/segments/inline_span.h"
#include "app/utils/html/html_fragment_text.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString html = fuzz::text(data, size);
    const QList<InlineSpan> spans = HtmlRichTextParser::parseHtml(html, TextStyle {});
    joinedRuns(spans);
    HtmlRichTextParser::extractTextAlign(html);
    HtmlRichTextParser::extractTextDirection(html);
    const QString text = htmlFragmentText(html);
    // The HTML parser drops control characters other than tab and line feed, as browsers do, and replaces
    // noncharacters such as U+FFFF.
    const bool controls = std::any_of(html.begin(), html.end(), [](QChar c) {
        return (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n') || c.isNonCharacter();
    });
    if (!html.contains(u'<') && !html.contains(u'&') && !controls)
        fuzz::check(html.contains(text), "text without markup keeps its characters", text);
    return 0;
}
