/*
 * Builds the profile's cards directly from model values and checks the texts and parts they show.
 * Optional values decide much of it: a missing user, percentile, limit or version removes a part
 * or changes its text. Widgets are looked up by object name, and a part that does not apply is
 * expected to be absent, not hidden. The copied id's snack bar and the gauge's animation run on a
 * FakeClock.
 */
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/profile/profile_activity_card.h"
#include "app/widgets/profile/profile_ai_quota_card.h"
#include "app/widgets/profile/profile_header_card.h"
#include "app/widgets/profile/profile_media_card.h"
#include "app/widgets/profile/profile_percentile_gauge.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString labelText(const QWidget &root, const QString &name)
{
    const auto *label = root.findChild<QLabel *>(name);
    return label ? label->text() : u"<none>"_s;
}

// For texts that are checked without knowing the label's object name.
QStringList allTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// The id is fixed, and the test of the id chip expects exactly this value on the clipboard.
UserModel reader(std::optional<QString> name, std::optional<QString> email)
{
    UserModel user;
    user.id = u"8f3c"_s;
    user.username = std::move(name);
    user.email = std::move(email);
    return user;
}

TEST(ProfileHeaderCard, NamesTheGuestTheReaderOrNoOne)
{
    // The name comes first, then the email. A name of just a space counts as missing, so the last
    // row gets the final fallback text yet still has the parts of a signed-in user.
    const struct {
        const char *name;
        std::optional<UserModel> user;
        QString shown;
        bool signedInParts;
    } rows[] = {
        {"guest", std::nullopt, u"Кірмеген"_s, false},
        {"named", reader(u"Асел"_s, u"a@z.kz"_s), u"Асел"_s, true},
        {"emailOnly", reader(std::nullopt, u"a@z.kz"_s), u"a@z.kz"_s, true},
        {"nothing", reader(u" "_s, std::nullopt), u"未登录"_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ProfileHeaderCard card(row.user, u"v1.4.2 (57)"_s, false);
        EXPECT_EQ(labelText(card, u"profile-name"_s), row.shown);
        // The role tag, the id chip and the avatar badge must exist exactly when there is a user,
        // so both a missing and a surplus part fail.
        EXPECT_EQ(card.findChild<QWidget *>(u"profile-role-tag"_s) != nullptr, row.signedInParts);
        EXPECT_EQ(card.findChild<QWidget *>(u"profile-id-chip"_s) != nullptr, row.signedInParts);
        EXPECT_EQ(card.findChild<QWidget *>(u"profile-avatar-badge"_s) != nullptr, row.signedInParts);
        EXPECT_TRUE(card.findChild<QWidget *>(u"profile-header-version"_s));
    }
    // No version yet, no pill.
    ProfileHeaderCard unknown(std::nullopt, QString(), false);
    EXPECT_FALSE(unknown.findChild<QWidget *>(u"profile-header-version"_s));
}

TEST(ProfileHeaderCard, TheIdChipCopiesTheIdAndConfirmsForTwoSeconds)
{
    FakeClock clock;
    SnackBarHost::setClock(&clock);
    {
        // The inner block destroys the window with its card and snack bar before the program clock
        // is put back and the fake one goes.
        QWidget window;
        window.resize(430, 800);
        auto *card = new ProfileHeaderCard(reader(u"Асел"_s, std::nullopt), u"v1"_s, false, &window);
        // Text left on the clipboard by something earlier could otherwise pass for the copied id.
        QApplication::clipboard()->clear();
        card->findChild<Pressable *>(u"profile-id-chip"_s)->press();
        EXPECT_EQ(QApplication::clipboard()->text(), u"8f3c"_s);
        SnackBarHost *host = SnackBarHost::of(&window);
        ASSERT_TRUE(host->current());
        EXPECT_EQ(host->current()->content().message, u"ID көшірілді"_s);
        // The checks fall at 1900 ms and 2100 ms, one on either side of the two seconds.
        clock.advance(1900ms);
        EXPECT_TRUE(host->current());
        clock.advance(200ms);
        EXPECT_FALSE(host->current());
    }
    SnackBarHost::setClock(&programClock());
}

TEST(ProfileMediaCard, ShowsFourEntriesOrTheRightEmptyText)
{
    MediaProgressEntry entry;
    entry.contentTitle = u"Сабақ"_s;
    // 3725 seconds are 62 minutes and 5 seconds. The card shows "62:05", so minutes run past 59
    // and are not turned into hours.
    entry.positionSeconds = 3725;
    entry.progressPercent = 45;
    // Two more than the card shows, to prove the limit of four.
    QList<MediaProgressEntry> six(6, entry);
    ProfileMediaCard full(six, {}, {});
    EXPECT_EQ(full.findChildren<Pressable *>(u"profile-media-item"_s).size(), 4);
    EXPECT_TRUE(allTexts(full).contains(u"45% • 62:05"_s));

    ProfileMediaCard nothing({}, {}, {});
    EXPECT_EQ(labelText(nothing, u"profile-media-empty"_s), u"Медия прогресі әлі жиналмады"_s);
    MediaProgressSummary finished;
    // With nothing in progress, a completed count above zero is what selects the second empty
    // text.
    finished.completedCount = 2;
    ProfileMediaCard done({}, finished, {});
    EXPECT_EQ(labelText(done, u"profile-media-empty"_s),
        u"Аяқталмаған медия жоқ. Жаңа video/audio қарасаңыз, осында көрінеді."_s);
}

TEST(ProfileActivityCard, ThePendingReaderSeesDashesAndTheCaption)
{
    FakeClock clock;
    ProfileActivityCard::Figures figures;
    // A read count alone is not enough for a percentage: with neither percentile nor leaderboard
    // the card stays pending.
    figures.readCount = 3;
    ProfileActivityCard pending(clock, figures, 0, {});
    EXPECT_EQ(pending.gauge()->valueText(), u"--"_s);
    EXPECT_EQ(pending.gauge()->captionText(), u"Есептелуде"_s);
    EXPECT_EQ(labelText(pending, u"profile-activity-caption"_s),
        u"Есептелуде: пайыз тек нақты дерек келгенде көрсетіледі."_s);
    EXPECT_EQ(labelText(pending, u"profile-memories-empty"_s), u"Әзірге әрекет естелігі жоқ"_s);

    ReaderLeaderboard board;
    board.totalParticipants = 10;
    ReaderLeaderboardItem me;
    me.rank = 3;
    board.me = me;
    // The board is copied into the figures, so its rank has to be filled in before this.
    figures.leaderboard = board;
    ProfileActivityCard ranked(clock, figures, 0, {});
    EXPECT_EQ(labelText(ranked, u"profile-activity-caption"_s), u"Рейтинг: #3/10"_s);
    // The leaderboard is still set, so this also shows that a percentile takes precedence over the
    // rank.
    figures.percentile = 70;
    EXPECT_EQ(ProfileActivityCard::caption(figures), u"Сіз Zelmora оқырмандарының 70% бөлігінен алдасыз."_s);
}

TEST(ProfilePercentileGauge, FillsOver850MillisecondsEasingOut)
{
    FakeClock clock;
    // The target is given in percent and the start as a fraction: the gauge goes from 0.2 to 0.8.
    ProfilePercentileGauge gauge(clock, 80.0, 0.2);
    EXPECT_EQ(gauge.size(), QSize(184, 184));
    EXPECT_DOUBLE_EQ(gauge.shownFraction(), 0.2);
    // 425 of 850 ms is half the time. Easing out has then covered 0.875 of the 0.6 to go, so about
    // 0.725 is shown.
    clock.advance(425ms);
    // Half the time: 1 - 0.5³ of the way.
    EXPECT_NEAR(gauge.shownFraction(), 0.2 + 0.6 * 0.875, 0.02);
    // 925 ms in all, past the end, so the value must rest exactly on the target and not overshoot.
    clock.advance(500ms);
    EXPECT_DOUBLE_EQ(gauge.shownFraction(), 0.8);

    ProfilePercentileGauge none(clock, std::nullopt, 0);
    EXPECT_DOUBLE_EQ(none.shownFraction(), 0.0);
}

TEST(ProfileAiQuotaCard, ShowsTheBarOnlyForALimitOfOneOrMore)
{
    // Used is limit minus remaining: 20 - 7 gives 13. With 25 remaining of 20 it would be -5 and
    // is held at 0. A limit of 0 still has its line but no bar, and a missing limit or remainder
    // leaves the used count out.
    const struct {
        const char *name;
        std::optional<qint64> limit;
        std::optional<qint64> remaining;
        QString remainingText;
        std::optional<QString> used;
        bool limitLine;
    } rows[] = {
        {"overdrawn", 20, 25, u"Қалған шақыру саны: 25"_s, u"Пайдаланылған: 0"_s, true},
        {"partly", 20, 7, u"Қалған шақыру саны: 7"_s, u"Пайдаланылған: 13"_s, true},
        {"zeroLimit", 0, 7, u"Қалған шақыру саны: 7"_s, std::nullopt, true},
        {"remainingOnly", std::nullopt, 7, u"Қалған шақыру саны: 7"_s, std::nullopt, false},
        {"limitOnly", 20, std::nullopt, u"Қалған шақыру саны: Белгісіз"_s, std::nullopt, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ProfileAiQuotaCard card(row.limit, row.remaining);
        EXPECT_EQ(labelText(card, u"profile-quota-remaining"_s), row.remainingText);
        EXPECT_EQ(card.findChild<QLabel *>(u"profile-quota-limit"_s) != nullptr, row.limitLine);
        const auto *bar = card.findChild<QProgressBar *>(u"profile-quota-bar"_s);
        // The bar and the used count belong together: the bar must be there exactly in the rows
        // that expect a used text.
        EXPECT_EQ(bar != nullptr, row.used.has_value());
        if (row.used) {
            EXPECT_EQ(labelText(card, u"profile-quota-used"_s), *row.used);
            if (row.remaining == 25)
                EXPECT_EQ(bar->value(), 0);
        }
    }
}

} // namespace
