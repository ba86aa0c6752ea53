/*
 * Builds the hint card once for each script, under a window whose settings name that script, and
 * sorts the card's texts by the Unicode block of their letters. The settings are provided on the
 * window before the card is made as its child, and the texts are refreshed before the test reads
 * them.
 */
#include "app/theme/display_settings.h"
#include "app/widgets/home/slow_network_hint_card.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "tests/support/qstring_printer.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace slow_network_hint_card_test {
namespace {

class ScriptSettings : public DisplaySettings {
public:
    explicit ScriptSettings(bool zaze)
        : m_zaze(zaze)
    {
    }
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return m_zaze; }
    bool isLoaded() const override { return true; }

private:
    bool m_zaze;
};

// One letter in U+0400 to U+04FF is enough: "Қ" is U+049A, so it counts. An empty text gives
// false.
bool hasCyrillic(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// Same test for U+0600 to U+06FF. A text of digits or Latin letters alone lies in neither block,
// so it fails the positive check below in both passes.
bool hasArabic(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

} // namespace

// Every text of the card, the report button's included, is in the reader's script.
TEST(SlowNetworkHintCard, EveryTextIsInTheChosenScript)
{
    for (const bool zaze : {false, true}) {
        SCOPED_TRACE(zaze ? "zaze" : "cyrillic");
        QWidget window;
        auto *settings = new ScriptSettings(zaze);
        // The window owns the settings from here on, so they go with it at the end of the pass.
        settings->setParent(&window);
        DisplaySettings::provide(&window, settings);
        auto *card = new SlowNetworkHintCard({.chinaDefaultOffline = true, .reportMode = true}, {}, false, &window);
        ScriptTexts::refresh(card);
        QStringList texts;
        for (const QLabel *label : card->findChildren<QLabel *>())
            texts.append(label->text());
        for (const QAbstractButton *button : card->findChildren<QAbstractButton *>())
            texts.append(button->text());
        // Empty labels have no letters and would fail the positive check.
        texts.removeAll(QString());
        // With no texts the loop below would pass without checking anything.
        ASSERT_FALSE(texts.isEmpty());
        for (const QString &text : std::as_const(texts)) {
            EXPECT_FALSE(zaze ? hasCyrillic(text) : hasArabic(text)) << text.toStdString();
            EXPECT_TRUE(zaze ? hasArabic(text) : hasCyrillic(text)) << text.toStdString();
        }
        const auto *report = card->findChild<QAbstractButton *>(u"home-hint-report"_s);
        ASSERT_NE(report, nullptr);
        if (!zaze)
            EXPECT_EQ(report->text(), u"Қате туралы хабарлау"_s);
    }
}

} // namespace slow_network_hint_card_test
