/*
 * Hands hand-made player states and filters to the card and panel functions and compares the
 * texts, chips and pills they return. No controller or player is made, as the results depend on
 * the arguments alone. A pill carries the filter that pressing it would apply, so the panel tests
 * check its target as well as its label. Functions that may return no filter do so when the
 * current one can stay as it is.
 */
#include "app/controllers/songs/kazakh_songs_card_model.h"
#include "app/controllers/songs/kazakh_songs_filter_panel.h"
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kazakh_songs_panels_test {
namespace {

// With the default of 0 the song states no length of its own.
KazakhSongItem songOf(const QString &id, double seconds = 0)
{
    KazakhSongItem song;
    song.id = id;
    song.title = u"Ән "_s + id;
    song.durationSec = seconds;
    return song;
}

// Keeps the row's order, so one comparison checks the labels, their order and their number.
QStringList labels(const QList<KazakhSongsFilterPill> &row)
{
    QStringList out;
    for (const KazakhSongsFilterPill &pill : row)
        out.append(pill.label);
    return out;
}

// Returns a reference into the given row, so the row has to live as long as the result is used. If
// no label matches, the test is marked as failed but goes on, and the static empty pill gives the
// caller something valid to read.
const KazakhSongsFilterPill &pillNamed(const QList<KazakhSongsFilterPill> &row, const QString &label)
{
    for (const KazakhSongsFilterPill &pill : row)
        if (pill.label == label)
            return pill;
    static const KazakhSongsFilterPill none;
    ADD_FAILURE() << label.toStdString();
    return none;
}

KazakhSongCategory category(const QString &code, const QString &title, qint64 tracks)
{
    KazakhSongCategory out;
    out.categoryCode = code;
    out.genreTitleKk = title;
    out.tracksCount = tracks;
    return out;
}

TEST(KazakhSongsCard, FormatsDurationsAsMinutesAndSeconds)
{
    // Parts of a second are dropped, so 65.9 s shows 01:05. Minutes do not turn into hours, so
    // 3600 s shows 60:00. Negative times show zero, and anything over 600 minutes stops at 600:00,
    // as the 30 h row shows.
    const struct {
        std::chrono::milliseconds duration;
        const char *text;
    } rows[] = {{-1s, "00:00"}, {0s, "00:00"}, {65'900ms, "01:05"}, {3599s, "59:59"}, {3600s, "60:00"},
        {10h, "600:00"}, {30h, "600:00"}};
    for (const auto &row : rows)
        EXPECT_EQ(kazakhSongsCard::formatDuration(row.duration), QString::fromUtf8(row.text)) << row.text;
}

TEST(KazakhSongsCard, WithoutASongShowsThePlaceholdersAndThreeMinutesThirty)
{
    KazakhSongsPlayerState state;
    const kazakhSongsCard::Progress progress = kazakhSongsCard::progress(state);
    EXPECT_EQ(progress.totalText, u"03:30"_s);
    EXPECT_EQ(progress.value, 0);
    EXPECT_EQ(kazakhSongsCard::sourceChip(state, false).text, u"Аяқталғанда автоматты кэштеледі"_s);
    EXPECT_TRUE(kazakhSongsCard::tags(state).isEmpty());
    EXPECT_EQ(KazakhSongsTexts::chooseSong, u"Әнді таңдаңыз"_s);
    EXPECT_EQ(KazakhSongsTexts::songArt, u"Қазақ ән өнері"_s);
}

TEST(KazakhSongsCard, ProgressFallsBackToTheSongsLengthAndClampsTheSlider)
{
    KazakhSongsPlayerState state;
    // The state has no duration yet, so the total comes from the song: 245 s is 4 * 60 + 5.
    state.currentSong = songOf(u"a"_s, 245);
    EXPECT_EQ(kazakhSongsCard::progress(state).totalText, u"04:05"_s);

    state.duration = 100s;
    // 150 of 100 s would be 1.5, which the slider limits to 1. The elapsed text is not limited by
    // the duration and shows 02:30.
    state.position = 150s;
    kazakhSongsCard::Progress beyond = kazakhSongsCard::progress(state);
    EXPECT_EQ(beyond.value, 1);
    EXPECT_EQ(beyond.elapsedText, u"02:30"_s);
    state.position = -1s;
    EXPECT_EQ(kazakhSongsCard::progress(state).value, 0);
    EXPECT_EQ(kazakhSongsCard::progress(state).elapsedText, u"00:00"_s);
}

TEST(KazakhSongsCard, SourceChipReasonsAndLyrics)
{
    KazakhSongsPlayerState state;
    state.currentSong = songOf(u"a"_s);
    state.isAutoCaching = true;
    EXPECT_EQ(kazakhSongsCard::sourceChip(state, false).text, u"Автоматты кэштелуде..."_s);
    // The second argument makes the chip green even while automatic caching is on.
    EXPECT_TRUE(kazakhSongsCard::sourceChip(state, true).green);
    // Playing from the device comes before caching in the choice of text, as isAutoCaching is
    // still set here.
    state.isPlayingFromDevice = true;
    EXPECT_EQ(kazakhSongsCard::sourceChip(state, true).text, u"Құрылғыдан қойылуда (Офлайн кэш)"_s);

    EXPECT_EQ(kazakhSongsCard::reasonsText({u"бір"_s}), u"Ұсыныс: бір"_s);
    // At most two reasons are shown, so the third is left out.
    EXPECT_EQ(kazakhSongsCard::reasonsText({u"бір"_s, u"екі"_s, u"үш"_s}), u"Ұсыныс: бір • екі"_s);
    EXPECT_TRUE(kazakhSongsCard::reasonsText({}).isEmpty());

    // Blank lyrics keep the chip (hasLyrics) but never open the panel.
    state.currentSong->hasLyrics = true;
    state.currentSong->lyrics = u"  \n "_s;
    state.showLyrics = true;
    EXPECT_FALSE(kazakhSongsCard::showsLyricsPanel(state));
    state.currentSong->lyrics = u"Сөзі"_s;
    EXPECT_TRUE(kazakhSongsCard::showsLyricsPanel(state));
}

TEST(KazakhSongsPanel, TabsSwitchBetweenTheSavedSongsAndTheCatalogue)
{
    EXPECT_EQ(kazakhSongsPanel::filterForTab(KazakhSongsDimensionTab::offlineSaved, KazakhSongsFilter::defaultFilter()),
        KazakhSongsFilter::offlineFilter());
    // Leaving the saved songs replaces the offline filter with the hits, newest year first.
    const std::optional<KazakhSongsFilter> back
        = kazakhSongsPanel::filterForTab(KazakhSongsDimensionTab::year, KazakhSongsFilter::offlineFilter());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->category, u"HIT"_s);
    EXPECT_EQ(back->sortBy, u"year"_s);
    EXPECT_EQ(back->sortOrder, u"desc"_s);
    EXPECT_FALSE(back->onlyCachedOffline);
    // From a filter that already shows the catalogue, these tabs return no filter, so the list has
    // no reason to load again.
    for (KazakhSongsDimensionTab tab : {KazakhSongsDimensionTab::genre, KazakhSongsDimensionTab::performer,
             KazakhSongsDimensionTab::year, KazakhSongsDimensionTab::style})
        EXPECT_FALSE(kazakhSongsPanel::filterForTab(tab, KazakhSongsFilter::defaultFilter()));
    EXPECT_EQ(kazakhSongsTabs::textForm(KazakhSongsDimensionTab::offlineSaved),
        u"KazakhSongsDimensionTab.offlineSaved"_s);
    EXPECT_EQ(kazakhSongsTabs::descriptors(3).last().label, u"Сақталған (3)"_s);
}

TEST(KazakhSongsPanel, SummaryRowNamesEachSetField)
{
    EXPECT_EQ(kazakhSongsPanel::summaryChips(KazakhSongsFilter::defaultFilter()),
        QStringList {u"Санат: Ең жаңа хит әндер"_s});
    // The category loses its blanks, and the saved flag comes last. The search text is set too but
    // gets no chip.
    KazakhSongsFilter filter = KazakhSongsFilter::offlineFilter();
    filter.category = u" POP "_s;
    filter.search = u"ән"_s;
    filter.performer = u"Роза"_s;
    filter.year = u"1990"_s;
    EXPECT_EQ(kazakhSongsPanel::summaryChips(filter),
        (QStringList {u"Санат: POP"_s, u"Орындаушы: Роза"_s, u"Жылы: 1990"_s, u"Жергілікті сақталғандар"_s}));
}

TEST(KazakhSongsPanel, GenreRowPutsPopBetweenTheHitsAndAllGenres)
{
    KazakhSongsPlayerState state;
    // The pop category comes second and in small letters, yet it moves ahead of the others. The
    // remaining categories follow the all genres pill.
    state.categories = {category(u"TERME"_s, u"Терме"_s, 0), category(u"pop"_s, u"Эстрада"_s, 12)};
    const QList<KazakhSongsFilterPill> row = kazakhSongsPanel::genreRow(state);
    EXPECT_EQ(labels(row), (QStringList {u"Ең жаңа хит әндер"_s, u"Эстрада"_s, u"Барлық жанрлар"_s, u"Терме"_s}));
    EXPECT_TRUE(row[0].selected);
    EXPECT_EQ(row[1].objectName, u"kazakh-songs-cat-pop"_s);
    EXPECT_EQ(row[1].count, 12);
    EXPECT_EQ(row[1].target.category, u"pop"_s);
    // The all genres pill clears the category and sorts by index in place of the hits order.
    EXPECT_EQ(row[2].target.category, std::nullopt);
    EXPECT_EQ(row[2].target.sortBy, u"index"_s);

    // Without categories the genres follow the two fixed pills.
    state.categories.clear();
    state.genreFacets = {{u"terme"_s, u"Терме"_s, 4}};
    state.filter.genre = u"terme"_s;
    const QList<KazakhSongsFilterPill> genres = kazakhSongsPanel::genreRow(state);
    EXPECT_EQ(labels(genres), (QStringList {u"Ең жаңа хит әндер"_s, u"Барлық жанрлар"_s, u"Терме"_s}));
    EXPECT_TRUE(genres[2].selected);
    // A genre pill changes the genre and keeps the category of the current filter.
    EXPECT_EQ(genres[2].target.category, u"HIT"_s);
}

TEST(KazakhSongsPanel, EraClearsTheYearAndAYearKeepsTheEra)
{
    KazakhSongsPlayerState state;
    state.eraFacets = {{u"soviet"_s, u"Кеңес"_s, 5}};
    state.yearFacets = {{u"1985"_s, u"1985"_s, 0}};
    // Starts with the saved flag, an era and a year all set, to show what each pill clears and
    // what it keeps.
    state.filter = KazakhSongsFilter::offlineFilter();
    state.filter.era = u"old"_s;
    state.filter.year = u"1970"_s;
    // Copied into a value, because pillNamed returns a reference into the temporary row, which is
    // gone after this statement.
    const KazakhSongsFilterPill era = pillNamed(kazakhSongsPanel::eraRow(state), u"Кеңес"_s);
    EXPECT_EQ(era.target.era, u"soviet"_s);
    EXPECT_EQ(era.target.year, std::nullopt);
    EXPECT_FALSE(era.target.onlyCachedOffline);
    EXPECT_EQ(era.objectName, u"kazakh-songs-era-soviet"_s);
    const KazakhSongsFilterPill year = pillNamed(kazakhSongsPanel::yearRow(state), u"1985"_s);
    EXPECT_EQ(year.target.era, u"old"_s);
    EXPECT_EQ(year.target.year, u"1985"_s);
    EXPECT_EQ(year.count, 0); // drawn without a badge
}

TEST(KazakhSongsPanel, PerformersShowFiftyAndOnlyTheHeadingKeepsTheSavedFlag)
{
    KazakhSongsPlayerState state;
    for (int i = 0; i < 100; ++i)
        state.topArtists.append({u"Әнші %1"_s.arg(i), i});
    state.filter = KazakhSongsFilter::offlineFilter();
    state.filter.performer = u"Әнші 3"_s;
    const QList<KazakhSongsFilterPill> row = kazakhSongsPanel::performerRow(state);
    // Fifty of the hundred performers plus the pill for any performer at index 0. That first pill
    // moves the others by one, so the name ending in 3 is at index 4.
    EXPECT_EQ(row.size(), 51);
    EXPECT_EQ(row[4].objectName, u"kazakh-songs-artist-Әнші 3"_s);
    EXPECT_TRUE(row[4].selected);
    EXPECT_FALSE(row[0].target.onlyCachedOffline);
    EXPECT_EQ(row[0].target.performer, std::nullopt);

    // Unlike the first pill of the row, this keeps the saved flag and clears only the performer.
    // Without a performer set there is nothing to clear, and it returns no filter.
    const std::optional<KazakhSongsFilter> any = kazakhSongsPanel::anyPerformer(state.filter);
    ASSERT_TRUE(any);
    EXPECT_TRUE(any->onlyCachedOffline);
    EXPECT_EQ(any->performer, std::nullopt);
    EXPECT_FALSE(kazakhSongsPanel::anyPerformer(KazakhSongsFilter::defaultFilter()));
}

} // namespace
} // namespace kazakh_songs_panels_test
