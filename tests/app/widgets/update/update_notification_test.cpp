/*
 * Builds update cards from a sample UpdateInfo and checks their buttons, their notes box and their
 * script conversion. Dismissing and starting are closures passed in by the test, which counts
 * their calls or leaves them empty. Wording is compared through the source texts, which do not
 * depend on the script; the last test alone compares them with the shown texts.
 */
#include "app/theme/display_settings.h"
#include "app/widgets/update/update_card_button.h"
#include "app/widgets/update/update_notes_box.h"
#include "app/widgets/update/update_notification.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/qstring_printer.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace update_notification_test {
namespace {

// Constant answers with Zaze on and loading already done. A test switches conversion on by
// providing it to an ancestor of the card.
class ZazeSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return true; }
    bool isLoaded() const override { return true; }
};

// The default notes hold one known heading and one bullet, enough to produce both kinds of line.
UpdateInfo update(bool forced, const QString &notes = u"## Added\n- Offline shelf"_s)
{
    return {
        .version = u"2.4.1"_s, .buildNumber = 58, .releaseNotes = notes, .isForceUpdate = forced, .sha256 = u"ab"_s};
}

// Searches the whole tree below the widget and keeps the order found, which the notes box test
// relies on.
QStringList shownSources(const QWidget &widget)
{
    QStringList texts;
    for (const ZazeText *text : widget.findChildren<ZazeText *>())
        texts.append(text->sourceText());
    return texts;
}

TEST(UpdateNotification, AnOrdinaryUpdateCanBeDismissedTwoWaysOrStarted)
{
    int dismissed = 0;
    int started = 0;
    UpdateNotification card(
        update(false), [&] { ++dismissed; }, [&] { ++started; });
    EXPECT_EQ(card.objectName(), u"update-card"_s);
    EXPECT_TRUE(shownSources(card).contains(u"Жаңа нұсқа"_s));
    EXPECT_TRUE(shownSources(card).contains(u"2.4.1 нұсқасы шықты"_s));
    EXPECT_TRUE(shownSources(card).contains(u"Кейін"_s));
    EXPECT_TRUE(shownSources(card).contains(u"Қазір жаңарту"_s));

    // Both buttons run the same callback, so the count reaches 2. Neither click removes the card,
    // which is why the update button can still be pressed afterwards.
    card.findChild<QAbstractButton *>(u"update-close"_s)->click();
    card.findChild<QAbstractButton *>(u"update-later"_s)->click();
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(started, 0);
    card.findChild<QAbstractButton *>(u"update-now"_s)->click();
    EXPECT_EQ(started, 1);
}

TEST(UpdateNotification, AForcedUpdateOffersOnlyToUpdate)
{
    UpdateNotification card(
        update(true), [] {}, [] {});
    // Absent and not just hidden, since findChild() would return a hidden button too.
    EXPECT_EQ(card.findChild<QWidget *>(u"update-close"_s), nullptr);
    EXPECT_EQ(card.findChild<QWidget *>(u"update-later"_s), nullptr);
    EXPECT_NE(card.findChild<QWidget *>(u"update-now"_s), nullptr);
}

TEST(UpdateNotification, TheNotesBoxShowsTheItemsAndScrollsPastItsHeight)
{
    UpdateNotification card(
        update(false), [] {}, [] {});
    auto *notes = card.findChild<UpdateNotesBox *>(u"update-notes"_s);
    ASSERT_NE(notes, nullptr);
    // The known heading is translated and gains a colon, and the dash becomes a bullet sign; the
    // item's own words stay as written.
    EXPECT_EQ(shownSources(*notes), (QStringList {u"Қосылды:"_s, u"• Offline shelf"_s}));

    // The braces pass an empty string in place of the default notes. The box still holds one text,
    // itself empty.
    UpdateNotification empty(
        update(false, {}), [] {}, [] {});
    EXPECT_EQ(shownSources(*empty.notes()), QStringList {QString()});

    QString longNotes;
    for (int i = 0; i < 60; ++i)
        longNotes += u"- Line %1\n"_s.arg(i);
    UpdateNotification tall(
        update(false, longNotes), [] {}, [] {});
    // Sixty lines need more room than the box takes, so its height stops at 320. An empty one
    // stays below 100, so the height follows the content until then.
    EXPECT_EQ(tall.notes()->heightForWidth(400), 320);
    EXPECT_LT(empty.notes()->heightForWidth(400), 100);
}

TEST(UpdateNotification, EveryTextFollowsTheScriptSetting)
{
    // Declared before the page, so it outlives the widgets that look it up.
    ZazeSettings settings;
    QWidget page;
    DisplaySettings::provide(&page, &settings);
    auto *card = new UpdateNotification(
        update(false), [] {}, [] {}, &page);
    page.show(); // texts look for their settings again when shown
    for (const ZazeText *text : card->findChildren<ZazeText *>()) {
        SCOPED_TRACE(text->sourceText().toStdString());
        // Only texts with a Cyrillic letter have to change; "• Offline shelf" has none and may
        // stay as it is. The range is Unicode's Cyrillic block, which includes the Kazakh letters.
        const bool cyrillic = std::any_of(text->sourceText().begin(), text->sourceText().end(),
            [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
        if (cyrillic)
            EXPECT_NE(text->shownText(), text->sourceText());
    }
}

} // namespace
} // namespace update_notification_test
