/*
 * Checks that known failure texts are replaced by Kazakh ones before they are shown, and that a
 * text with no replacement comes back as it was.
 */
#include "app/services/downloads/reader_facing_failure.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Fixed fault: failure texts in Chinese and Uyghur reached Kazakh readers.
TEST(ReaderFacingFailure, ForeignFailureTextsBecomeKazakhAndKazakhPassesUnchanged)
{
    // Wrapped failures are translated in parts. The retry row keeps its count of 3, has both its
    // outer and inner prefix replaced, and keeps "timeout" as it is. The delete row replaces the
    // prefix before a cause that is already Kazakh.
    const struct {
        const char *name;
        QString text;
        QString shown;
    } rows[] = {
        {"noContent", u"مازمۇن جوق"_s, u"Бұл кітаптың мазмұны әзірге жоқ"_s},
        {"everyAttemptFailed", u"所有下载尝试都失败"_s, u"Жүктеудің барлық әрекеті сәтсіз аяқталды"_s},
        {"retriesWithTheirCause", u"قايتا سىناپ كورىڭىز 3 次: 下载出错: timeout"_s,
            u"Жүктеу 3 рет сәтсіз аяқталды: Жүктеу қатесі: timeout"_s},
        {"deleteFailed", u"删除书籍失败: Кітап идентификаторы жарамсыз."_s,
            u"Кітапты өшіру сәтсіз аяқталды: Кітап идентификаторы жарамсыз."_s},
        {"noSegmentsList", u"无法找到segments数组"_s, u"Кітап файлында бөлімдер тізімі жоқ"_s},
        {"kazakh", u"Желі жоқ"_s, u"Желі жоқ"_s},
        {"zaze", u"قاتەلىك"_s, u"قاتەلىك"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readerFacingFailure(row.text), row.shown);
    }
}
