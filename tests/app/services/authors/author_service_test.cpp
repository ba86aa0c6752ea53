#include "app/services/authors/author_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace author_service_test {
namespace {

const QString kCirclesPath = u"/api/authors/circles"_s;

// An empty optional plays an undetected region, which the service must not treat as one outside
// China.
QCoro::Task<std::optional<QString>> answerCountry(std::optional<QString> country)
{
    co_return country;
}

// A book by the author; its category is "poetry" unless given.
BookModel book(const QString &id, const QString &author, const QString &categoryName = u"Поэзия"_s)
{
    // The category id stays "poetry" whatever name is passed. A book moved to another category
    // here differs by name only, and the category test counts on that being enough to leave it
    // out.
    return BookModel {.id = id,
        .title = u"Кітап "_s + id,
        .categoryId = u"poetry"_s,
        .category = BookCategory {.id = u"poetry"_s, .name = categoryName},
        .author = author};
}

// Names of letters only (a digit would make them invalid): "Ақын Аа", "Ақын Аб", ...
QString authorName(const QString &prefix, int index)
{
    // The quotient picks the capital and the remainder the small letter, so index 0 ends in "Аа",
    // 25 in "Ащ", 26 in "Ба" and 27 in "Бб". Names stay distinct, which the pool counts need.
    return prefix + u' ' + QChar(0x0410 + index / 26) + QChar(0x0430 + index % 26);
}

// `prolific` authors with two books each and `single` authors with one.
QList<BookModel> catalogue(int prolific, int single)
{
    // The two groups use different first words, so a single author can never merge with a prolific
    // one of the same index and gain a second book.
    QList<BookModel> books;
    for (int i = 0; i < prolific; ++i) {
        books += book(u"p%1a"_s.arg(i), authorName(u"Ақын"_s, i));
        books += book(u"p%1b"_s.arg(i), authorName(u"Ақын"_s, i));
    }
    for (int i = 0; i < single; ++i)
        books += book(u"s%1"_s.arg(i), authorName(u"Жазушы"_s, i));
    return books;
}

// Keeps the order of the response, so comparing two results compares the arrangement as well as
// the choice of authors.
QStringList namesOf(const AuthorCirclesResponse &response)
{
    QStringList names;
    for (const AuthorCircleItem &item : response.authors)
        names += item.name;
    return names;
}

class AuthorServiceTest : public testing::Test, public AccountStandIn {
protected:
    std::unique_ptr<AuthorService> makeService(std::optional<QString> country = u"KZ"_s,
        std::unique_ptr<HttpClient> client = nullptr, QString encyclopedia = u"https://"_s + kGeoHost)
    {
        AuthorService::Context context {
            {session.api, session.region, session.deviceIds, session.clock}, &session.tokens};
        context.detectCountry = [country] { return answerCountry(country); };
        // The stand-in answers under the geo host too; it stands for the encyclopedia here.
        context.encyclopediaBaseUrl = encyclopedia;
        return std::make_unique<AuthorService>(
            std::move(context), session.chainOver(client ? std::move(client) : transport()));
    }
};

TEST_F(AuthorServiceTest, TheLocalDrawKeepsTheProlificQuota)
{
    // Each row asks for 18 authors. Five prolific ones leave 13 places for singles, twenty give 16
    // beside the two singles, and a pool of three is shown whole without filling up to 18.
    const struct {
        const char *name;
        int prolific;
        int single;
        int shownProlific;
        int shownSingle;
    } rows[] = {{"fewProlific", 5, 30, 5, 13}, {"manyProlific", 20, 2, 16, 2}, {"small", 1, 2, 1, 2}};
    const auto service = makeService();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const AuthorCirclesResponse response
            = service->localAuthorCircles(18, catalogue(row.prolific, row.single), 7, std::nullopt);
        int prolific = 0;
        int single = 0;
        // The conditional picks which counter to raise. Two books are enough to count as prolific,
        // matching what catalogue creates.
        for (const AuthorCircleItem &item : response.authors)
            ++(item.bookCount >= 2 ? prolific : single);
        EXPECT_EQ(prolific, row.shownProlific);
        EXPECT_EQ(single, row.shownSingle);
        EXPECT_EQ(response.visibleCount, response.authors.size());
        // The pool total covers all the authors available, 35, 22 and 3 for these rows, and not
        // just those drawn.
        EXPECT_EQ(response.totalAuthorsInPool, row.prolific + row.single);
        const QStringList names = namesOf(response);
        // A set drops repeats, so equal sizes mean nobody was drawn twice.
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }
}

TEST_F(AuthorServiceTest, OneSeedGivesOneArrangementAndTheNextSeedAnother)
{
    const auto service = makeService();
    // Forty authors for 18 places leave the draw room to differ between seeds; a pool that fits
    // whole could differ in order only.
    const QList<BookModel> books = catalogue(10, 30);
    const AuthorCirclesResponse first = service->localAuthorCircles(18, books, 500, std::nullopt);
    EXPECT_EQ(namesOf(service->localAuthorCircles(18, books, 500, std::nullopt)), namesOf(first));
    EXPECT_NE(namesOf(service->localAuthorCircles(18, books, 501, std::nullopt)), namesOf(first));
    EXPECT_EQ(first.rotationSeed, 500);
    EXPECT_EQ(first.category, u"Қазақ әдебиеті"_s); // no category asked
    EXPECT_EQ(first.displayTitle, u"Танымал авторлар"_s);
    // The 40 is the ten prolific and thirty single authors together, and the 18 is the number
    // asked for.
    EXPECT_EQ(first.subtitle, u"Барлығы 40 автор · әр рет 18 автор алмасып тұрады"_s);
}

TEST_F(AuthorServiceTest, ALocalCategoryCountsItsBooksAndAKazakhRequestKazakhNames)
{
    // Book 1 names two authors, and only the first is expected in the result. Books 5 and 6 carry
    // no usable name: one is the word for "unknown" and the other contains a digit.
    QList<BookModel> books {book(u"1"_s, u"Сәкен Сейфуллин, Ілияс Жансүгіров"_s), book(u"2"_s, u"Сәкен Сейфуллин"_s),
        book(u"3"_s, u"Jack London"_s), book(u"4"_s, u"Әлия Нұрова"_s), book(u"5"_s, u"белгісіз"_s),
        book(u"6"_s, u"Автор 7"_s), book(u"7"_s, u"Ерлан Сапарбаев"_s), book(u"8"_s, u"Ахмет Иванов"_s, u"Роман"_s)};
    // Index 3 is the book with id 4.
    books[3].isActive = false;
    const auto service = makeService();
    const AuthorCirclesResponse response = service->localAuthorCircles(18, books, 3, u"Қазақ поэзиясы"_s);
    QStringList names = namesOf(response);
    // Sorted because the order of the draw depends on the seed, and this test is about who is let
    // in.
    names.sort();
    // Jack London has no Kazakh letter or ending, Әлия Нұрова's book is inactive and Ахмет Иванов's is outside
    // the category; Ерлан Сапарбаев counts by his name's ending.
    EXPECT_EQ(names, (QStringList {u"Ерлан Сапарбаев"_s, u"Сәкен Сейфуллин"_s}));
    EXPECT_EQ(response.category, u"Қазақ поэзиясы"_s);
    EXPECT_EQ(response.displayTitle, u"Қазақ әдебиетінің көрнекті авторлары"_s);
    // Books 1 and 2 both count for Сәкен Сейфуллин, while Ерлан Сапарбаев has book 7 alone.
    for (const AuthorCircleItem &item : response.authors)
        EXPECT_EQ(item.bookCount, item.name == u"Сәкен Сейфуллин"_s ? 2 : 1);
}

TEST_F(AuthorServiceTest, AsksTheServerWithItsQueryKeysInOrder)
{
    // The stand-in logs the query sorted: the plain fake keeps the URL as sent.
    FakeHttpClient fake;
    fake.answer("GET", kCirclesPath,
        FakeHttpAnswer::json(R"({"displayTitle":"Ақындар","authors":[{"name":"Абай Құнанбайұлы","bookCount":4}]})"));
    // The category is trimmed and fully escaped: its ampersand must become %26 or it would split
    // the query. A category of spaces is left out altogether, and the country is sent for China
    // only.
    const struct {
        const char *name;
        std::optional<QString> country;
        std::optional<QString> category;
        QString query;
    } rows[] = {
        {"kazakhstan", u"KZ"_s, u" Поэзия & проза "_s,
            u"category=%D0%9F%D0%BE%D1%8D%D0%B7%D0%B8%D1%8F%20%26%20%D0%BF%D1%80%D0%BE%D0%B7%D0%B0&count=18&seed=42"_s},
        {"china", u"CN"_s, u"  "_s, u"count=18&seed=42&country=CN"_s},
        {"noCountry", std::nullopt, std::nullopt, u"count=18&seed=42"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto service = makeService(row.country, std::make_unique<SharedHttpClient>(fake));
        // No books are passed, so the one author in the result can only come from the server's
        // answer.
        const AuthorCirclesResponse response = run(service->fetchAuthorCircles(row.category, 18, {}, 42));
        EXPECT_EQ(response.displayTitle, u"Ақындар"_s);
        ASSERT_EQ(response.authors.size(), 1);
        const HttpRequest &request = fake.requests().back();
        EXPECT_EQ(request.url.query(QUrl::FullyEncoded), row.query);
        EXPECT_EQ(request.headers.value("Accept"), "application/json");
    }
}

// Here a failure without a fallback gives an empty response and no exception, unlike the author
// profile.
TEST_F(AuthorServiceTest, AFailedRequestFallsBackOnlyInAKnownRegionOutsideChina)
{
    // A JSON list and an HTML page count as failures too, although neither row sets an error
    // status.
    const struct {
        const char *name;
        StandInAnswer answer;
        std::optional<QString> country;
        bool local;
    } rows[] = {{"serverErrorInKazakhstan", StandInAnswer::json("{}", 500), u"KZ"_s, true},
        {"listNotObject", StandInAnswer::json("[]"), u"KZ"_s, true},
        {"htmlPage", StandInAnswer::text("<html><body>down</body></html>"), u"KZ"_s, true},
        {"serverErrorInChina", StandInAnswer::json("{}", 502), u"CN"_s, false},
        {"noCountry", StandInAnswer::json("{}", 500), std::nullopt, false}};
    const QList<BookModel> books = catalogue(3, 3);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", kCirclesPath, row.answer);
        const auto service = makeService(row.country);
        const AuthorCirclesResponse response = run(service->fetchAuthorCircles(std::nullopt, 18, books, 9));
        if (row.local) {
            // The whole response can be compared because the same books, count and seed always
            // give the same draw.
            EXPECT_EQ(response, service->localAuthorCircles(18, books, 9, std::nullopt));
        } else {
            EXPECT_EQ(response, AuthorCirclesResponse::empty());
            // Even the empty response carries the default title.
            EXPECT_EQ(response.displayTitle, u"Танымал авторлар"_s);
        }
    }
}

TEST_F(AuthorServiceTest, PortraitsComeFromThePageSummaryAndEveryAnswerIsKept)
{
    // The stand-in logs paths decoded.
    const QString abai = u"/api/rest_v1/page/summary/Абай Құнанбайұлы"_s;
    // The route exists under the full name only, so asking for the short one succeeds only if the
    // alias is resolved first. The spaces around the address must be trimmed.
    backEnd.route("GET", abai,
        StandInAnswer::json(R"({"title":"Абай","thumbnail":{"source":" https://upload.test/abai.jpg ","width":320}})"));
    // A thumbnail without a source is a valid answer that simply holds no portrait.
    backEnd.route("GET", u"/api/rest_v1/page/summary/Jack London"_s, StandInAnswer::json(R"({"thumbnail":{}})"));
    const auto service = makeService();
    // The alias finds the canonical page; the cached answer needs no second request.
    EXPECT_EQ(run(service->resolveAuthorAvatar(u"Абай"_s)), u"https://upload.test/abai.jpg"_s);
    EXPECT_EQ(run(service->resolveAuthorAvatar(u" Абай Құнанбайұлы "_s)), u"https://upload.test/abai.jpg"_s);
    EXPECT_EQ(backEnd.requests("GET", abai).size(), 1u);
    EXPECT_FALSE(run(service->resolveAuthorAvatar(u"Jack London"_s)));
    // A 404 (unrouted) is remembered as a miss and never asked again.
    EXPECT_FALSE(run(service->resolveAuthorAvatar(u"Ілияс Жансүгіров"_s)));
    EXPECT_FALSE(run(service->resolveAuthorAvatar(u"Ілияс Жансүгіров"_s)));
    // Three requests in all: one each for Абай, Jack London and Ілияс Жансүгіров. The repeated
    // calls added none, and the blank name below must not add one either.
    EXPECT_EQ(backEnd.requests().size(), 3u);
    EXPECT_FALSE(run(service->resolveAuthorAvatar(u"  "_s)));
    EXPECT_EQ(backEnd.requests().size(), 3u);
    // An encyclopedia base that is not HTTPS is never asked.
    EXPECT_FALSE(run(makeService(u"KZ"_s, nullptr, u"http://"_s + kGeoHost)->resolveAuthorAvatar(u"Абай"_s)));
    // The call above needed a new service, since this one already holds the portrait and would
    // return it whatever the base. That temporary service lives until the whole statement ends, so
    // it outlasts the coroutine.
    EXPECT_EQ(backEnd.requests().size(), 3u);
    // A known portrait travels with the local circles.
    const AuthorCirclesResponse local = service->localAuthorCircles(18, {book(u"1"_s, u"Абай"_s)}, 1, std::nullopt);
    // The book names the author by the short form, and the portrait kept earlier must still be
    // found for it.
    ASSERT_EQ(local.authors.size(), 1);
    EXPECT_EQ(local.authors[0].avatarUrl, u"https://upload.test/abai.jpg"_s);
}

} // namespace
} // namespace author_service_test
