/*
 * Checks how a raw transcript is cleaned and then shortened, by passing fixed inputs to two static
 * functions and comparing whole strings. Cleaning removes fillers and repeated words and settles
 * marks and capitals. Summarising works on that cleaned text and picks sentences spread from the
 * first to the last. The cases sit in tables, and the trace in each loop names the row that
 * failed.
 */
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/secretary/ai_secretary_r4_runtime.h"
#include "tests/support/qstring_printer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(TranscriptCleanup, DropsFillersAndRepeatsAndTidiesMarks)
{
    // Filler matching ignores case but needs a whole word: in "енді, ендігі" the first word goes
    // while "ендігі" stays, although it begins with the same letters. A line break survives
    // between words but is dropped when a mark alone follows it.
    const struct {
        const char *name;
        QString text;
        QString cleaned;
    } rows[] = {
        {"blank", u" \n\t "_s, u""_s},
        {"onlyFillersAndMarks", u"Енді, ну... эээ, яғни!"_s, u""_s},
        {"fillerWithItsComma", u"сонымен, біз бардық"_s, u"Біз бардық."_s},
        {"fillerInsideAWordKept", u"енді, ендігі"_s, u"Ендігі."_s},
        {"multiWordFillerAnyCase", u"В ОБЩЕМ, всё хорошо"_s, u"Всё хорошо."_s},
        {"fillerWithHyphen", u"м-м - біз келдік"_s, u"Біз келдік."_s},
        {"zazeFiller", Kz2ZazeService::kz2zaze(u"енді"_s) + u" біз бардық"_s, u"Біз бардық."_s},
        {"repeatKeptOnceAsWritten", u"сәлем Сәлем СӘЛЕМ"_s, u"Сәлем."_s},
        {"repeatWithinText", u"біз біз бардық бардық 12 12"_s, u"Біз бардық 12."_s},
        {"markRun", u"келдім !?!"_s, u"Келдім!"_s},
        {"leadingMarks", u" - , біз келдік"_s, u"Біз келдік."_s},
        {"ellipsisEnds", u"біз күттік…"_s, u"Біз күттік…"_s},
        {"sentencesCapitalised", u"бірінші. екінші!  үшінші?  төртінші"_s, u"Бірінші. Екінші! Үшінші? Төртінші."_s},
        {"lineBreakKept", u"бірінші жол\nекінші жол"_s, u"Бірінші жол\nекінші жол."_s},
        {"lineBreakBeforeMarkGoes", u"біз келдік\n!"_s, u"Біз келдік!"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiSecretaryR4Runtime::defaultCleanupTranscript(row.text), row.cleaned);
    }
}

// "Сөйлем 0. Сөйлем 1. ..." with n sentences.
QString numberedSentences(int n)
{
    // Each sentence carries its own index, so a summary shows exactly which positions were picked.
    QStringList sentences;
    for (int i = 0; i < n; ++i)
        sentences << u"Сөйлем %1."_s.arg(i);
    return sentences.join(u' ');
}

TEST(TranscriptSummary, KeepsAtMostFiveSentencesSpreadEvenly)
{
    // From three sentences on, the rows keep half of them, rounded up, to a limit of five. Pick i
    // of k lies at i * (n - 1) / (k - 1), halves rounded up: for n = 6, k is 3 and the positions
    // 0, 2.5 and 5 give 0, 3 and 5.
    const struct {
        int n;
        std::vector<int> kept;
    } rows[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2}},
        {4, {0, 3}},
        {5, {0, 2, 4}},
        {6, {0, 3, 5}},
        {7, {0, 2, 4, 6}},
        {8, {0, 2, 5, 7}},
        {9, {0, 2, 4, 6, 8}},
        {10, {0, 2, 5, 7, 9}},
        {11, {0, 3, 5, 8, 10}},
        {12, {0, 3, 6, 8, 11}},
        {13, {0, 3, 6, 9, 12}},
        {14, {0, 3, 7, 10, 13}},
        {15, {0, 4, 7, 11, 14}},
        {16, {0, 4, 8, 11, 15}},
        {17, {0, 4, 8, 12, 16}},
        {18, {0, 4, 9, 13, 17}},
        {19, {0, 5, 9, 14, 18}},
        {20, {0, 5, 10, 14, 19}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.n);
        QStringList expected;
        for (const int index : row.kept)
            expected << u"Сөйлем %1."_s.arg(index);
        EXPECT_EQ(AiSecretaryR4Runtime::defaultSummarizeTranscript(numberedSentences(row.n)), expected.join(u' '));
    }
}

TEST(TranscriptSummary, WorksOnTheCleanedText)
{
    // Picks that read the same are written once: three sentences give positions 0 and 2, both "Ол
    // келді.", so one remains. An ellipsis ends a sentence too, which makes the last row four
    // sentences and keeps the first and the fourth.
    const struct {
        const char *name;
        QString text;
        QString summary;
    } rows[] = {
        {"nothingLeft", u"енді, ну!"_s, u""_s},
        {"twoSentencesWhole", u"біз келдік! сонымен ол кетті"_s, u"Біз келдік! Ол кетті."_s},
        {"sameSentenceOnce", u"Ол келді. Біз күттік. Ол келді."_s, u"Ол келді."_s},
        {"sentenceEndsAfterEllipsis", u"Бір… Екі? Үш! Төрт."_s, u"Бір… Төрт."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiSecretaryR4Runtime::defaultSummarizeTranscript(row.text), row.summary);
    }
}

} // namespace
