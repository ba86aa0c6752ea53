#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/home/home_discovery_selection.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace home_discovery_selection_test {
namespace {

QStringList idsOf(const QList<BookCategory> &categories)
{
    QStringList ids;
    for (const BookCategory &category : categories)
        ids.append(category.id);
    return ids;
}

TEST(HomeDiscoverySelection, CategoryNamesMatchTheirShelfInEitherScriptWhateverTheSeparators)
{
    const struct {
        const char *name;
        QString shelf;
        QString category;
        bool matches;
    } rows[] = {
        {"alias", HomeDiscoverySelection::kPersonalGrowthShelf, u"Жеке даму"_s, true},
        {"caseAndSeparators", HomeDiscoverySelection::kPersonalGrowthShelf, u"  ӨЗІН_ӨЗІ – дамыту "_s, true},
        {"zazeAlias", HomeDiscoverySelection::kKazakhLiteratureShelf, Kz2ZazeService::kz2zaze(u"Қазақ классикасы"_s),
            true},
        {"latinAlias", HomeDiscoverySelection::kWorldLiteratureShelf, u"literature"_s, true},
        {"otherShelfsAlias", HomeDiscoverySelection::kWorldLiteratureShelf, u"Қазақ әдебиеті"_s, false},
        {"notAShelfMatchesItsOwnName", u"Ертегілер"_s, u"ертегілер"_s, true},
        {"notAShelfOtherName", u"Ертегілер"_s, u"Поэзия"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeDiscoverySelection::matchesCategory(row.shelf, row.category), row.matches);
    }
}

TEST(HomeDiscoverySelection, AShelfsCategoriesAreMatchesThenStandInsForMissingFixedIds)
{
    const QList<BookCategory> categories {
        {.id = u"x1"_s, .name = u"Шетел әдебиеті"_s},
        {.id = u" cat-alem-adebieti "_s, .name = u"Басқа"_s, .deleted = true},
        {.id = u"x2"_s, .name = u"Literature"_s, .deleted = true},
        {.id = u" kazakh-classics "_s, .name = u"Классика"_s},
        {.id = u"x3"_s, .name = u"Поэзия"_s},
    };

    EXPECT_EQ(idsOf(HomeDiscoverySelection::categoriesFor(HomeDiscoverySelection::kWorldLiteratureShelf, categories)),
        QStringList {u"x1"_s})
        << "a deleted category with the fixed id suppresses its stand-in";
    const QList<BookCategory> kazakh
        = HomeDiscoverySelection::categoriesFor(HomeDiscoverySelection::kKazakhLiteratureShelf, categories);
    EXPECT_EQ(idsOf(kazakh),
        (QStringList {u" kazakh-classics "_s, u"cat-proza"_s, u"cat-poeziya"_s, u"cat-folklor"_s, u"cat-dramaturgiya"_s,
            u"cat-satira"_s}));
    EXPECT_EQ(kazakh[1].name, HomeDiscoverySelection::kKazakhLiteratureShelf);
    EXPECT_EQ(kazakh[1].icon, QString());
    EXPECT_EQ(kazakh[1].createdAt, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_TRUE(HomeDiscoverySelection::categoriesFor(u"Ертегілер"_s, categories).isEmpty());
}

} // namespace
} // namespace home_discovery_selection_test
