/*
 * Checks the screen that shows the privacy policy or the terms of use, and the content function
 * behind it. The fixture pushes a screen whose link opener is a lambda, so an address is recorded
 * in a list instead of reaching a browser, and a flag decides whether opening counts as
 * successful. The tests then read that list together with the snack bar to tell a refused address
 * from a failed opening. The content checks call legalDocumentContent() directly and need no
 * screen.
 */
#include "app/screens/account/legal_document_screen.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "tests/app/screens/account/auth_screen_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

class LegalDocumentScreenTest : public AuthScreenFixture {
protected:
    // Pushes a screen and lets pending work finish, so a caller can look up its widgets at once.
    // The caller pops the screen itself when it shows several in one test.
    LegalDocumentScreen *show(LegalDocumentType type, QString licenceUrl)
    {
        auto *screen = new LegalDocumentScreen(type,
            {[this](const QUrl &address) {
                 // Records the address before answering, so a failed opening still leaves a trace
                 // that tells it from an address that was refused earlier.
                 opened.append(address);
                 return openSucceeds;
             },
                std::move(licenceUrl)});
        navigator.push(screen);
        settle();
        return screen;
    }

    QList<QUrl> opened;
    bool openSucceeds = true;
};

TEST_F(LegalDocumentScreenTest, OnlyTheTermsWithAnAddressCarryTheLicenceButton)
{
    const struct {
        const char *name;
        LegalDocumentType type;
        QString address;
        bool button;
    } rows[] = {
        {"privacyPolicy", LegalDocumentType::privacyPolicy, u"https://example.com/eula"_s, false},
        {"termsWithoutAddress", LegalDocumentType::termsOfUse, {}, false},
        {"termsWithAddress", LegalDocumentType::termsOfUse, u"https://example.com/eula"_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LegalDocumentScreen *screen = show(row.type, row.address);
        auto *button = screen->findChild<QPushButton *>(u"legal-document-link-button"_s);
        EXPECT_EQ(button != nullptr, row.button);
        if (button != nullptr) {
            EXPECT_EQ(button->text(), u"Apple Standard EULA ашу"_s);
            press(button);
            // The list is not cleared between rows. It holds exactly one address here because the
            // two earlier rows have no button to press.
            EXPECT_EQ(opened, QList<QUrl>({QUrl(u"https://example.com/eula"_s)}));
            EXPECT_EQ(snack(), QString());
        }
        navigator.pop(screen);
        settle();
    }
}

TEST_F(LegalDocumentScreenTest, OnlyHttpsAddressesLeaveTheProgram)
{
    LegalDocumentScreen *screen = show(LegalDocumentType::termsOfUse, u"https://example.com/eula"_s);
    const struct {
        const char *name;
        QString address;
        bool succeeds;
        bool asked;
    } rows[] = {
        {"file", u"file:///etc/passwd"_s, true, false},
        {"plainHttp", u"http://example.com/eula"_s, true, false},
        {"script", u"javascript:alert(1)"_s, true, false},
        {"browserFails", u"https://example.com/eula"_s, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one screen and one list, so an address left from an earlier row would
        // read as asked.
        opened.clear();
        // The three refused schemes run with an opener that would succeed. Their message can
        // therefore come only from the address being turned down, while browserFails reaches the
        // opener and gets false.
        openSucceeds = row.succeeds;
        screen->openExternalUri(QUrl(row.address));
        EXPECT_EQ(!opened.isEmpty(), row.asked);
        EXPECT_EQ(snack(), u"Сілтемені ашу мүмкін болмады"_s);
        ASSERT_NE(SnackBarHost::of(&navigator)->current(), nullptr);
        EXPECT_EQ(SnackBarHost::of(&navigator)->current()->content().duration, std::chrono::milliseconds(4000));
        // Removes the message so that the next row has to produce its own; all four rows expect
        // the same text.
        SnackBarHost::of(&navigator)->dismissCurrent();
    }
}

TEST_F(LegalDocumentScreenTest, TheDocumentsKeepTheirStructure)
{
    const LegalDocumentContent privacy = legalDocumentContent(LegalDocumentType::privacyPolicy, {});
    EXPECT_EQ(privacy.title, u"Құпиялылық саясаты"_s);
    EXPECT_EQ(privacy.updated, u"2026 жылғы 11 наурыз"_s);
    QStringList headings;
    for (const LegalSection &section : privacy.sections)
        headings << section.heading;
    EXPECT_EQ(headings,
        QStringList({u"1. Жиналатын деректер"_s, u"2. Деректерді пайдалану"_s, u"3. Сақтау және бөлісу"_s,
            u"4. Фото кітапхана рұқсаты"_s, u"5. Пайдаланушының таңдауы"_s}));
    const LegalDocumentContent terms = legalDocumentContent(LegalDocumentType::termsOfUse, u"not a url"_s);
    EXPECT_EQ(terms.title, u"Қолдану шарттары"_s);
    EXPECT_EQ(terms.linkAddress, std::nullopt); // a relative text is no address
    // Headings carry a one-based number in their text: index 0 has to start with "1. ", index 1
    // with "2. ".
    for (int i = 0; i < terms.sections.size(); ++i)
        EXPECT_TRUE(terms.sections[i].heading.startsWith(QString::number(i + 1) + u". "_s));
}

TEST_F(LegalDocumentScreenTest, WithTheZazeScriptEveryHeadingAndParagraphIsInZaze)
{
    settings.zaze = true;
    for (const LegalDocumentType type : {LegalDocumentType::privacyPolicy, LegalDocumentType::termsOfUse}) {
        LegalDocumentScreen *screen = show(type, {});
        const QList<ZazeText *> texts = screen->findChildren<ZazeText *>();
        // Guards the loop below, which would pass without checking anything if no texts were
        // found.
        EXPECT_GT(texts.size(), 8);
        for (const ZazeText *text : texts) {
            SCOPED_TRACE(text->sourceText().toStdString());
            // Both checks are needed: an empty text contains no Cyrillic either, and only the
            // second check demands converted letters.
            EXPECT_FALSE(ZazeTextTransformer::containsCyrillic(text->shownText()));
            EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(text->shownText()));
        }
        navigator.pop(screen);
        settle();
    }
}

} // namespace
