/*
 * Feeds literal wiki extracts to AuthorWikiExtract::parse and compares the summary, the section
 * headings and the section contents that come back. Text before the first heading makes both the
 * summary and an opening section with a default heading; each later heading starts a section of
 * its own, unless a rule drops it.
 */
#include "app/services/authors/author_wiki_extract.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace author_wiki_extract_test {
namespace {

QStringList headingsOf(const AuthorWikiExtractResult &result)
{
    QStringList headings;
    for (const AuthorBiographySection &section : result.sections)
        headings += section.heading;
    return headings;
}

// At 51 characters this body is long enough for its section to be kept, unlike the eight
// characters under the level-three heading below.
const QString kLongBody = u"Бұл бөлімде отыз таңбадан әлдеқайда ұзақ мәтін бар."_s;

TEST(AuthorWikiExtract, AnExtractWithoutHeadingsIsOneSectionAndA520CharacterSummary)
{
    const QString extract = QString(600, u'ә');
    const AuthorWikiExtractResult result = AuthorWikiExtract::parse(extract);
    EXPECT_EQ(result.summary, QString(520, u'ә') + u"..."_s);
    EXPECT_EQ(headingsOf(result), QStringList {u"Өмірбаяны және шығармашылығы"_s});
    // Only the summary is cut; the section keeps all 600 characters.
    EXPECT_EQ(result.sections[0].content, extract);
    // The cut text is trimmed before the dots; a text of exactly 520 characters stays whole.
    EXPECT_EQ(AuthorWikiExtract::shortened(QString(519, u'а') + u"  бб"_s), QString(519, u'а') + u"..."_s);
    EXPECT_EQ(AuthorWikiExtract::shortened(QString(520, u'а')), QString(520, u'а'));
}

TEST(AuthorWikiExtract, ReferenceLinkAndSeeAlsoSectionsAndShortOnesAreDropped)
{
    const QString extract = u"Кіріспе.\n== Өмірі ==\n"_s + kLongBody
        + u"\n=== Қысқа ===\nаз мәтін\n== Дереккөздер ==\n"_s + kLongBody + u"\n==Сілтемелер==\n"_s + kLongBody
        + u"\n ==  Тағы қараңыз  == \n"_s + kLongBody + u"\n== Шығармалары ==\n"_s + kLongBody;
    const AuthorWikiExtractResult result = AuthorWikiExtract::parse(extract);
    // The introduction is as short as the dropped body, eight characters, yet it stays: the length
    // rule does not reach it.
    EXPECT_EQ(headingsOf(result), (QStringList {u"Қысқаша мәлімет"_s, u"Өмірі"_s, u"Шығармалары"_s}));
    EXPECT_EQ(result.sections[0].content, u"Кіріспе."_s);
    EXPECT_EQ(result.sections[1].content, kLongBody);
    EXPECT_EQ(result.summary, u"Кіріспе."_s);
}

TEST(AuthorWikiExtract, AnExtractOpeningWithAHeadingHasNoSummary)
{
    const AuthorWikiExtractResult result = AuthorWikiExtract::parse(u"== Өмірі ==\n"_s + kLongBody);
    EXPECT_TRUE(result.summary.isEmpty());
    EXPECT_EQ(headingsOf(result), QStringList {u"Өмірі"_s});
}

} // namespace
} // namespace author_wiki_extract_test
