/*
 * Checks the functions that turn a player state into what the dock shows, along with the speed
 * steps and the voice search. They need no clock, store or reader: each test fills a
 * ZelmoraTtsReaderState, passes it in and compares the result. The way a voice is named is passed
 * in too, so upperName decides the names expected here.
 */
#include "app/controllers/reader/reader_tts_dock_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReaderTtsDockModel;

namespace {

// Turns f1 into Дауыс F1. The display name thus holds a word that the code lacks, which lets the
// search test tell a match by name from a match by code.
QString upperName(const QString &code)
{
    return u"Дауыс "_s + code.toUpper();
}

ZelmoraTtsReaderState playerState(QStringList speakers, int entries)
{
    ZelmoraTtsReaderState state;
    state.phase = ZelmoraTtsPlaybackPhase::playing;
    state.speakers = speakers;
    // Counted from zero, so the part line shows it as 3.
    state.currentEntryIndex = 2;
    state.totalEntries = entries;
    return state;
}

} // namespace

TEST(ReaderTtsDockModel, SpeedStepsWrapAndChipsShowTwoDecimalsBesideOne)
{
    // The steps are 0.85, 1.0, 1.15 and 1.3, and the next speed is the first one above the
    // current. A speed between steps follows the same rule, so 1.02 goes to 1.15 and 0.75 to 0.85.
    // At 1.3 or beyond nothing is higher, and the choice wraps to 0.85.
    const struct {
        double from;
        double next;
    } rows[] = {{1.0, 1.15}, {1.15, 1.3}, {1.3, 0.85}, {0.85, 1.0}, {1.5, 0.85}, {0.75, 0.85}, {1.02, 1.15}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.from);
        EXPECT_DOUBLE_EQ(nextSpeed(row.from), row.next);
    }
    EXPECT_EQ(speedChip(1.0), u"1x"_s);
    EXPECT_EQ(speedChip(1.3), u"1.30x"_s);
    EXPECT_EQ(speedChip(0.85), u"0.85x"_s);
}

TEST(ReaderTtsDockModel, TheDockContentFollowsThePhase)
{
    ZelmoraTtsReaderState downloading;
    downloading.phase = ZelmoraTtsPlaybackPhase::downloadingModel;
    downloading.downloadProgress = 0.005;
    Content content = contentFor(downloading, upperName);
    EXPECT_EQ(content.kind, Kind::Download);
    EXPECT_EQ(content.title, u"Zelmora TTS моделі жүктелуде…"_s);
    EXPECT_FALSE(content.progress) << "0.005 runs indeterminately";
    downloading.downloadProgress = 0.4;
    EXPECT_EQ(contentFor(downloading, upperName).progress, 0.4);

    // No message is set, so the title falls back to the general error text. Once errorMessage is
    // filled in below it replaces that text, while authRequired separately switches the action
    // from retry to sign-in.
    ZelmoraTtsReaderState failed;
    failed.phase = ZelmoraTtsPlaybackPhase::error;
    content = contentFor(failed, upperName);
    EXPECT_EQ(content.title, u"Zelmora TTS қатесі."_s);
    EXPECT_EQ(content.errorAction, ErrorAction::Retry);
    failed.authRequired = true;
    failed.errorMessage = u"Алдымен кіріңіз."_s;
    content = contentFor(failed, upperName);
    EXPECT_EQ(content.title, u"Алдымен кіріңіз."_s);
    EXPECT_EQ(content.errorAction, ErrorAction::SignIn);

    // The total of 0 is what removes the part line, even though the current entry index is 2.
    ZelmoraTtsReaderState busy = playerState({}, 0);
    busy.phase = ZelmoraTtsPlaybackPhase::synthesizing;
    content = contentFor(busy, upperName);
    EXPECT_TRUE(content.busy);
    EXPECT_EQ(content.title, u"Zelmora TTS · Офлайн"_s);
    EXPECT_FALSE(content.partLine);
    EXPECT_EQ(content.speedChip, u"1x"_s);
}

TEST(ReaderTtsDockModel, ThePartLineNamesTheVoiceAndTheVoiceButtonNeedsTwo)
{
    // A voice that can be named joins the part line, which then drops the spaces around the slash.
    // An index outside the list, 5 with two voices, gives the plain line, yet the tooltip still
    // counts both voices because it depends only on how many there are.
    const struct {
        const char *name;
        QStringList speakers;
        int selected;
        std::optional<QString> line;
        std::optional<QString> voiceTooltip;
    } rows[] = {
        {"noVoices", {}, 0, u"Бөлік 3 / 10"_s, std::nullopt},
        {"oneVoice", {u"f1"_s}, 0, u"Бөлік 3/10 · Дауыс F1"_s, std::nullopt},
        {"twoVoices", {u"f1"_s, u"m2"_s}, 1, u"Бөлік 3/10 · Дауыс M2"_s, u"Дауысты таңдау (2)"_s},
        {"selectedOutside", {u"f1"_s, u"m2"_s}, 5, u"Бөлік 3 / 10"_s, u"Дауысты таңдау (2)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ZelmoraTtsReaderState state = playerState(row.speakers, 10);
        state.selectedVoiceIndex = row.selected;
        const Content content = contentFor(state, upperName);
        EXPECT_TRUE(content.playing);
        EXPECT_EQ(content.partLine, row.line);
        EXPECT_EQ(content.voiceTooltip, row.voiceTooltip);
    }
}

TEST(ReaderTtsDockModel, TheVoiceSearchShowsFromNineAndMatchesNameOrCode)
{
    EXPECT_FALSE(showsVoiceSearch(8));
    EXPECT_TRUE(showsVoiceSearch(9));
    const QStringList speakers {u"book_f1"_s, u"podcast_m1"_s, u"BOOK_M2"_s};
    EXPECT_EQ(matchingVoices(speakers, u""_s, upperName), (QList<int> {0, 1, 2}));
    // The spaces around the query are trimmed and case is ignored, so it finds both book_f1 and
    // BOOK_M2. The result holds places in the speakers list, not the codes themselves.
    EXPECT_EQ(matchingVoices(speakers, u"  Book "_s, upperName), (QList<int> {0, 2}));
    // All three display names contain дауыс, but only the one at place 1 continues with podcast.
    // No code contains the whole query.
    EXPECT_EQ(matchingVoices(speakers, u"дауыс podcast"_s, upperName), QList<int> {1}) << "by display name";
    EXPECT_EQ(voiceTitle(12), u"Дауысты таңдау (12)"_s);
}
