// libFuzzer target for the readers of content: the segments parser (JSON documents, tag markup, HTML), the segment
// record, and the editable document with its edits and write-back. Only the segment record's format error may
// escape, and only where the document says so. Promises: a parse is a success with segments and a normalised JSON
// text or a failure with a message, never both; the normalised text parses back to the same segments; the editable
// document's text reads back as the same segments; an edit reads back as the edited text.
#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_format_error.h"
#include "app/models/segments/segment_model.h"
#include "app/models/segments/segment_parser.h"
#include "app/models/segments/segment_tag_markup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"

namespace {

QString describe(const QList<Segment> &segments)
{
    QStringList lines;
    for (const Segment &segment : segments)
        lines << segment.type() + u'#' + QString::number(segment.index()) + u' ' + segment.fullText();
    return lines.join(u'\n');
}

void checkParse(const QString &text)
{
    const SegmentParseResult result = parseSegmentsFromJson(text);
    fuzz::check(result.error.has_value() != result.normalizedJson.has_value(), "a parse succeeds or fails, not both");
    if (result.error) {
        fuzz::check(result.segments.isEmpty(), "a failed parse has no segments");
        return;
    }
    fuzz::check(!result.segments.isEmpty(), "a successful parse has segments");
    const SegmentParseResult again = parseSegmentsFromJson(*result.normalizedJson);
    fuzz::check(again.segments == result.segments, "the normalised text parses to the same segments",
        describe(result.segments) + QStringLiteral("\n----\n") + describe(again.segments) + QStringLiteral("\n----\n")
            + *result.normalizedJson);
}

void checkRecords(const QString &text)
{
    const std::optional<ordered_json> root = json::parse(text.toStdString());
    if (!root)
        return;
    const ordered_json &list = root->is_object() && root->contains("segments") ? root->at("segments") : *root;
    if (!list.is_array())
        return;
    for (const ordered_json &object : list) {
        if (!object.is_object())
            continue;
        try {
            const Segment segment = Segment::fromJson(object);
            segment.fullText();
            segment.imagePath();
            segment.specialTags();
            segment.isImage();
            segment.isDivider();
            segment.isBookCard();
            EditableSegmentsDocument::plainTextOf(segment);
        } catch (const SegmentFormatError &) {
        }
    }
}

void checkEditing(const QString &text, const FakeClock &clock)
{
    std::optional<EditableSegmentsDocument> document;
    try {
        document = EditableSegmentsDocument::fromContentJson(text, &clock);
    } catch (const SegmentFormatError &) {
        return;
    }
    const QList<Segment> segments = document->segments();
    fuzz::check(segments.size() == qsizetype(document->rawSegments().size()), "one record per segment object");
    if (segments.isEmpty())
        return; // nothing to write back: an empty document reads back as one paragraph of its own text
    const QString written = document->toContentJson();
    const EditableSegmentsDocument reread = EditableSegmentsDocument::fromContentJson(written, &clock);
    fuzz::check(reread.segments() == segments, "the written content reads back as the same segments",
        describe(segments) + QStringLiteral("\n----\n") + describe(reread.segments()) + QStringLiteral("\n----\n")
            + written);

    const qsizetype last = segments.size() - 1;
    fuzz::check(document->replaceText(last, QStringLiteral(" edited "), QStringLiteral("fuzz")), "an edit applies");
    fuzz::check(EditableSegmentsDocument::plainTextOf(document->segments().at(last)) == u"edited",
        "an edit reads as the edited text");
    document->toggleUnderline(0);
    document->deleteSegment(0);
    const qint64 next = document->resolveNextSegmentIndex();
    try {
        document->insertSegment(ordered_json {{"type", "image"}, {"url", "/p.png"}});
    } catch (const SegmentFormatError &) {
        fuzz::fail("a media block is refused");
    }
    fuzz::check(document->rawSegments().back().value("index", ordered_json()) == next,
        "an inserted block takes the next index");
    const EditableSegmentsDocument edited
        = EditableSegmentsDocument::fromContentJson(document->toContentJson(), &clock);
    fuzz::check(edited.segments().size() == document->segments().size(), "the edited content reads back whole",
        document->toContentJson());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FakeClock clock;
    const QString text = fuzz::text(data, size);
    checkParse(text);
    SegmentTagMarkup::parse(text);
    checkRecords(text);
    checkEditing(text, clock);
    return 0;
}
