/*
 * Checks how the text being read aloud is found in the visible text and coloured. A state names
 * the current chunk and the progress through it; resolveChunkRange locates that chunk,
 * computeKaraokeBounds picks the active word inside it, and applyKaraokeSpans uses such positions
 * to restyle the spans. The spoken chunks may differ from what is shown, so the tests go from
 * direct matches through anchors and a text transform to a proportional estimate. The last test
 * checks which palette each background selects.
 */
#include "app/models/read_aloud/tts_karaoke_highlighter.h"
#include "app/models/segments/inline_spacer_box.h"
#include "app/utils/read_aloud/karaoke_palette.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/text_style_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The count has to be taken before the list is moved into the state, since a moved-from list can
// no longer be relied on for its size.
ZelmoraTtsKaraokeState stateFor(QStringList chunks, int index, double progress = 0, bool synthesizing = false)
{
    ZelmoraTtsKaraokeState state;
    state.chunkIndex = index;
    state.chunkCount = int(chunks.size());
    state.chunks = std::move(chunks);
    state.progress = progress;
    state.isSynthesizing = synthesizing;
    return state;
}

// The marker tells a missing range from one that covers no text. Offsets count UTF-16 units, as
// QString does.
QString rangeText(const QString &text, const std::optional<KaraokeTextRange> &range)
{
    return range ? text.mid(range->start, range->length()) : u"<none>"_s;
}

TEST(TtsKaraokeHighlighter, ASingleChunkCoversTheVisibleTextWithoutItsOuterSpaces)
{
    // With one chunk no matching takes place: the chunk's word does not occur in the text, yet the
    // whole text is chosen, less its outer spaces and line break.
    const QString text = u"  Сәлем, әлем. \n"_s;
    EXPECT_EQ(
        rangeText(text, TtsKaraokeHighlighter::resolveChunkRange(text, stateFor({u"басқа"_s}, 0))), u"Сәлем, әлем."_s);
    // The count decides, not the list: two chunks are listed here, but a chunkCount of 1 still
    // selects the whole text.
    ZelmoraTtsKaraokeState counted = stateFor({u"бір"_s, u"екі"_s}, 1);
    counted.chunkCount = 1;
    EXPECT_EQ(rangeText(text, TtsKaraokeHighlighter::resolveChunkRange(text, counted)), u"Сәлем, әлем."_s);
    // No-break and zero-width spaces count as blank too, so nothing is left to highlight.
    EXPECT_FALSE(TtsKaraokeHighlighter::resolveChunkRange(u" \u00A0\u200B "_s, stateFor({u"а"_s}, 0)));
}

TEST(TtsKaraokeHighlighter, FindsChunksThatDifferOnlyInCasePunctuationTagsAndMarks)
{
    // A match returns the range in the visible text, with its own case and punctuation, not the
    // chunk's. Quotation marks directly around the words are taken into the range, while invisible
    // direction marks in a chunk are ignored.
    const struct {
        const char *name;
        QString visible;
        QStringList chunks;
        int index;
        QString expected;
    } rows[] = {
        {"addedFullStop", u"Бірінші бөлім\nЕкінші бөлім"_s, {u"Бірінші бөлім."_s, u"Екінші бөлім."_s}, 0,
            u"Бірінші бөлім"_s},
        {"secondAfterFirst", u"Бірінші бөлім\nЕкінші бөлім"_s, {u"Бірінші бөлім."_s, u"ЕКІНШІ бөлім."_s}, 1,
            u"Екінші бөлім"_s},
        {"removedQuoteTag", u"[QUOTE] Ақын айтты. Соңы келді."_s, {u"Ақын айтты."_s, u"Соңы келді."_s}, 0,
            u"Ақын айтты."_s},
        {"directionMarks", u"Ақын айтты. Соңы келді."_s, {u"Ақын айтты."_s, u"\u200FСоңы\u2067 келді\uFEFF"_s}, 1,
            u"Соңы келді."_s},
        {"quotesAroundTheChunk", u"Ол: «Сен кімсің?» деді."_s, {u"Ол:"_s, u"Сен кімсің?"_s, u"деді."_s}, 1,
            u"«Сен кімсің?»"_s},
        {"repeatedWordsFollowTheCursor", u"Иә. Иә. Жоқ."_s, {u"Иә."_s, u"Иә."_s, u"Жоқ."_s}, 1, u"Иә."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto range = TtsKaraokeHighlighter::resolveChunkRange(row.visible, stateFor(row.chunks, row.index));
        EXPECT_EQ(rangeText(row.visible, range), row.expected);
    }
    // The second "Иә." is the one after the first.
    const QString repeated = u"Иә. Иә. Жоқ."_s;
    // "Иә. " is four units long, so the second occurrence starts at 4. The rows above compare text
    // only and could not tell the two apart.
    EXPECT_EQ(
        TtsKaraokeHighlighter::resolveChunkRange(repeated, stateFor({u"Иә."_s, u"Иә."_s, u"Жоқ."_s}, 1))->start, 4);
}

TEST(TtsKaraokeHighlighter, AChunkChangedInItsMiddleIsFoundByItsAnchors)
{
    // One word in the middle differs, so the whole chunk cannot match. Its unchanged beginning and
    // end are both found, and the range runs from one to the other, taking in the changed word.
    const QString visible = u"Бұл өте ұзақ сөйлем ортасында өзгерген сөз бар екен ғой. Келесі."_s;
    const auto both = TtsKaraokeHighlighter::resolveChunkRange(
        visible, stateFor({u"Бұл өте ұзақ сөйлем ортасында басқа сөз бар екен ғой."_s, u"Келесі."_s}, 0));
    EXPECT_EQ(rangeText(visible, both), u"Бұл өте ұзақ сөйлем ортасында өзгерген сөз бар екен ғой."_s);

    // Only the head is there: the range runs the chunk's normalised length from it.
    const QString headOnly = u"Бұл өте ұзақ сөйлем мүлде басқаша аяқталды да кетті"_s;
    const auto head = TtsKaraokeHighlighter::resolveChunkRange(
        headOnly, stateFor({u"Бұл өте ұзақ сөйлем ортасында басқа сөз бар екен."_s, u"Келесі."_s}, 0));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->start, 0);
    // Only the beginning of the range is checked, because its end is estimated from the chunk's
    // length and has no matching words to stop at.
    EXPECT_TRUE(rangeText(headOnly, head).startsWith(u"Бұл өте ұзақ сөйлем мүлде"_s))
        << rangeText(headOnly, head).toStdString();
}

TEST(TtsKaraokeHighlighter, ZazeTextIsMatchedThroughTheTransformAndFallsBackWithoutIt)
{
    // The chunks are in Cyrillic while the visible text is in Latin letters, so they cannot match
    // directly. The transform rewrites each chunk into the visible spelling, and the second is
    // then found exactly.
    const QString visible = u"Sälem álem. Qaıyrly tań."_s;
    const QStringList chunks {u"Сәлем әлем."_s, u"Қайырлы таң."_s};
    const TtsKaraokeHighlighter::TextTransform toZaze
        = [](const QString &text) { return text == u"Сәлем әлем."_s ? u"Sälem álem."_s : u"Qaıyrly tań."_s; };
    EXPECT_EQ(rangeText(visible, TtsKaraokeHighlighter::resolveChunkRange(visible, stateFor(chunks, 1), toZaze)),
        u"Qaıyrly tań."_s);
    // Proportional: 11 of 23 characters puts the start inside "álem.", which widens to its word.
    EXPECT_EQ(rangeText(visible, TtsKaraokeHighlighter::resolveChunkRange(visible, stateFor(chunks, 1))),
        u"álem. Qaıyrly tań."_s);
    // Both chunks have four characters, so the second begins halfway through the 22 visible ones,
    // at 11. That is exactly where "gamma" starts, and the range needs no widening.
    EXPECT_EQ(
        rangeText(u"alpha beta gamma delta"_s,
            TtsKaraokeHighlighter::resolveChunkRange(u"alpha beta gamma delta"_s, stateFor({u"xxxx"_s, u"yyyy"_s}, 1))),
        u"gamma delta"_s);
}

TEST(TtsKaraokeHighlighter, TheActiveWordFollowsTheWeightedProgress)
{
    // The pair 0.5 and 0.52 encloses the point where the first word gives way to the second.
    // Progress outside 0 to 1 is tolerated: 7.0 stays on the last word and -1.0 on the first.
    const struct {
        const char *name;
        QString text;
        double progress;
        QString word;
    } rows[] = {
        {"startIsFirstWord", u"Сәлем, әлем."_s, 0.0, u"Сәлем,"_s},
        {"halfIsStillFirst", u"Сәлем, әлем."_s, 0.5, u"Сәлем,"_s},
        {"pastTheCommaIsSecond", u"Сәлем, әлем."_s, 0.52, u"әлем."_s},
        {"nearEndIsLast", u"Бір екі үш төрт бес"_s, 0.995, u"бес"_s},
        {"beyondOneIsLast", u"Бір екі үш төрт бес"_s, 7.0, u"бес"_s},
        {"belowZeroIsFirst", u"Бір екі үш төрт бес"_s, -1.0, u"Бір"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const KaraokeHighlightBounds bounds
            = TtsKaraokeHighlighter::computeKaraokeBounds(row.text, 0, int(row.text.size()), row.progress);
        EXPECT_EQ(row.text.mid(bounds.wordStart, bounds.wordEnd - bounds.wordStart), row.word);
    }
    // Bounds outside the text are pulled back to 0 and 3. Blank text has no word to pick, so the
    // word range falls back to the whole range.
    const KaraokeHighlightBounds blank = TtsKaraokeHighlighter::computeKaraokeBounds(u"   "_s, -4, 99, 0.5);
    EXPECT_EQ(blank, (KaraokeHighlightBounds {0, 3, 0, 3}));
}

TEST(TtsKaraokeHighlighter, RestylesTheChunkAroundEmbeddedBoxesWithoutShiftingOffsets)
{
    TextStyle bold;
    bold.fontWeight = 700;
    const auto box = std::make_shared<InlineSpacerBox>(QSizeF(10, 10));
    // The current chunk is split over two spans inside a bold group, with an embedded box before
    // it. The highlighter must therefore carry its offsets across both span edges and the box.
    const QList<InlineSpan> spans {
        InlineSpan::plain(u"Ол келді. "_s),
        InlineSpan::embedded(box),
        InlineSpan::group({InlineSpan::plain(u"Сен "_s), InlineSpan::plain(u"кімсің?"_s)}, bold),
    };
    // Built from the same background and dark flag as the call below, so its colours can be
    // compared with the output directly.
    const KaraokePalette palette = KaraokePalette::forTheme(Qt::white, false);
    const QList<InlineSpan> out = TtsKaraokeHighlighter::applyKaraokeSpans(
        Qt::white, TextStyle {}, false, stateFor({u"Ол келді."_s, u"Сен кімсің?"_s}, 1, 0.0), spans);

    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], spans[0]);
    EXPECT_EQ(out[1].box, box);
    // At progress 0 the first word is the active one. The space and "кімсің?" came from different
    // spans but share a style, so joining leaves just two runs.
    const QList<StyledRun> runs = joinedRuns({out[2]});
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].text, u"Сен"_s);
    EXPECT_EQ(runs[0].style.color, palette.wordText);
    EXPECT_EQ(runs[0].style.backgroundColor, palette.wordBackground);
    EXPECT_EQ(runs[0].style.decorationColor, palette.wordUnderline);
    EXPECT_EQ(runs[0].style.decorationThickness, 1.6);
    // The group's bold weight must survive: the highlight is laid over the existing style and does
    // not replace it.
    EXPECT_EQ(runs[0].style.fontWeight, 700);
    EXPECT_EQ(runs[1].text, u" кімсің?"_s);
    EXPECT_EQ(runs[1].style.backgroundColor, palette.chunkBackground);
    EXPECT_FALSE(runs[1].style.decoration);
    // Chunk ranges are offsets into this text, so restyling must neither add nor lose a character.
    EXPECT_EQ(spanText(out), spanText(spans));
}

TEST(TtsKaraokeHighlighter, WhileSynthesisingTheChunkIsTintedWithoutAnUnderline)
{
    const QList<InlineSpan> spans {InlineSpan::plain(u"Бір екі. Үш төрт."_s)};
    const QList<InlineSpan> out = TtsKaraokeHighlighter::applyKaraokeSpans(
        Qt::white, TextStyle {}, false, stateFor({u"Бір екі."_s, u"Үш төрт."_s}, 1, 0.5, true), spans);
    // The third argument selects the variant used during synthesis, matching the `true` given to
    // stateFor above.
    const KaraokePalette palette = KaraokePalette::forTheme(Qt::white, false, true);
    const QList<StyledRun> runs = flattenSpans(out);
    ASSERT_EQ(spanText(out), spanText(spans));
    // Without this flag the loop would also pass if no run had been tinted at all.
    bool sawChunk = false;
    for (const StyledRun &run : runs) {
        EXPECT_FALSE(run.style.decoration) << run.text.toStdString();
        if (run.style.backgroundColor) {
            sawChunk = true;
            EXPECT_EQ(run.style.backgroundColor, palette.chunkBackground);
            EXPECT_EQ(run.style.color, palette.spokenText);
        }
    }
    EXPECT_TRUE(sawChunk);
    // Although progress is 0.5, the chunk stays in one piece: no active word is picked out while
    // the sound is still being made.
    EXPECT_EQ(joinedRuns(out).last().text, u"Үш төрт."_s);
}

TEST(KaraokePalette, TheFiveReadingBackgroundsPickTheFivePalettes)
{
    // Colours are written with alpha first. Each background must lead to a different accent, which
    // identifies the palette chosen.
    const struct {
        const char *name;
        QRgb background;
        QRgb accent;
    } rows[] = {
        {"whiteIsBlue", 0xFFFFFFFF, 0xFF2563EB},
        {"sepiaIsWarm", 0xFFF8F3E6, 0xFFB45309},
        {"mintIsGreen", 0xFFE6F3E6, 0xFF059669},
        {"lavenderIsIndigo", 0xFFE6E6F3, 0xFF4F46E5},
        {"nightIsDark", 0xFF111827, 0xFFF59E0B},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KaraokePalette::forTheme(QColor::fromRgba(row.background), false).accent.rgba(), row.accent);
    }
    // The dark flag wins over the background: white gets the same accent as the night row.
    EXPECT_EQ(KaraokePalette::forTheme(Qt::white, true).accent.rgba(), 0xFFF59E0Bu);
    // The chunk tint is twice as strong during synthesis, 0.12 against 0.06. The tolerance absorbs
    // the rounding of colour channels.
    EXPECT_NEAR(KaraokePalette::forTheme(Qt::white, false, true).chunkBackground.alphaF(), 0.12, 0.005);
    EXPECT_NEAR(KaraokePalette::forTheme(Qt::white, false, false).chunkBackground.alphaF(), 0.06, 0.005);
}

} // namespace
