/*
 * Checks that ReaderZazeMemo converts book text through Kz2ZazeService, shields markers and
 * numbers from it, and keeps one result for each distinct text.
 */
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The Unicode left-to-right isolate and its closing mark, which keep a run's direction apart from
// the text around it.
const QString lri = QString(QChar(0x2066));
const QString pdi = QString(QChar(0x2069));

} // namespace

TEST(ReaderZazeMemo, MarkersPassTheConverterWholeAndBookTextIsFixedUp)
{
    ReaderZazeMemo memo;
    const QString word = Kz2ZazeService::kz2zaze(u"Абай"_s);
    // If the converter returned its input, the checks below could pass without any conversion.
    ASSERT_NE(word, u"Абай"_s);

    EXPECT_EQ(memo.convert(u"[b]Абай[/b]"_s), lri + u"[B]"_s + pdi + word + lri + u"[/B]"_s + pdi);
    // A marker already in capitals comes back without isolates, unlike the small one above.
    EXPECT_EQ(memo.convert(u"[I]Абай[/I]"_s), u"[I]"_s + word + u"[/I]"_s);
    const QString year = memo.convert(u"1845 Абай"_s);
    EXPECT_TRUE(year.startsWith(lri + u"1845"_s + pdi)) << year.toStdString();
    EXPECT_EQ(memo.convert(u"[сілтеме]"_s), Kz2ZazeService::kz2zaze(u"[сілтеме]"_s)); // not a marker: converted
}

TEST(ReaderZazeMemo, EachDistinctTextIsConvertedOnce)
{
    ReaderZazeMemo memo;
    EXPECT_EQ(memo.convert(QString()), QString());
    // Empty text is answered without taking up an entry.
    EXPECT_EQ(memo.size(), 0);
    const QString first = memo.convert(u"Абай"_s);
    EXPECT_EQ(memo.convert(u"Абай"_s), first);
    memo.convert(u"Абай жолы"_s);
    // Three conversions, two distinct texts: the repeat added nothing.
    EXPECT_EQ(memo.size(), 2);
}
