/*
 * Runs AuthorService through one author's profile: the server request and its cache, the local
 * profile used when the server fails, the encyclopedia lookup and the author's media list. A test
 * scripts answers on the fixture's fake HTTP client, builds a service over it with makeService,
 * runs the returned coroutine to its end, then checks both the result and the requests the fake
 * recorded. The fake, the books and the articles belong to the fixture, so services built in the
 * same test share them and request counts run on from one service to the next. Answers for a path
 * have to be scripted before the call that asks for it.
 */
#include "app/services/authors/author_profile_unavailable_exception.h"
#include "app/services/authors/author_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace author_profile_test {
namespace {

// The fake is given bare paths, so the API and the encyclopedia, which sit on different hosts, are
// told apart by path alone.
const QString kProfilePath = u"/api/authors/profile"_s;
const QString kWikiPath = u"/w/api.php"_s;
const QString kMediaPath = u"/api/media/list"_s;

// An empty optional plays a region that could not be detected. The parameter is taken by value so
// that the coroutine owns its string.
QCoro::Task<std::optional<QString>> countryAnswer(std::optional<QString> country)
{
    co_return country;
}

QCoro::Task<QList<ArticleModel>> articlesAnswer(QList<ArticleModel> articles, bool fail)
{
    // Thrown inside the coroutine, the error reaches the service when it awaits the task, as a
    // real failed fetch would, and not at the call that creates the task.
    if (fail)
        throw UserError(u"Failed to fetch articles: 500"_s);
    co_return articles;
}

// A book without an author is a case of its own, so the author has no default here. Activity is
// left to the model's default, and a test that needs an inactive book changes the field
// afterwards.
BookModel book(const QString &id, const QString &title, std::optional<QString> author,
    std::optional<QString> description = std::nullopt)
{
    return BookModel {.id = id, .title = title, .author = std::move(author), .description = std::move(description)};
}

// The id is built into the title and the cover address, so an assertion on either one also shows
// which article it came from.
ArticleModel article(const QString &id, std::optional<QString> type, bool active = true)
{
    ArticleModel model;
    model.id = id;
    model.title = u"Мақала "_s + id;
    model.articleType = std::move(type);
    model.isActive = active;
    model.coverImageUrl = u"https://api.zelmora.test/cover/"_s + id;
    model.viewCount = 7;
    return model;
}

class AuthorProfileTest : public testing::Test, public AccountStandIn {
protected:
    // By default the region is Kazakhstan, where a failed profile request may be replaced by a
    // local profile. Pass CN for the stricter region, or an empty optional for an unknown one.
    std::unique_ptr<AuthorService> makeService(std::optional<QString> country = u"KZ"_s)
    {
        AuthorService::Context context {
            {session.api, session.region, session.deviceIds, session.clock}, &session.tokens};
        // The country is captured by value because the service calls this after makeService has
        // returned.
        context.detectCountry = [country] { return countryAnswer(country); };
        context.encyclopediaBaseUrl = u"https://kk.encyclopedia.test"_s;
        // This one captures the fixture instead, so the list and the failure flag are read at call
        // time. A test can change them after the service exists, but the service must not outlive
        // the fixture.
        context.fetchArticlesByAuthor = [this](QString) { return articlesAnswer(articles, articlesFail); };
        // The chain takes ownership of its client, so it gets a wrapper while the fake itself
        // stays in the fixture for scripting and counting.
        return std::make_unique<AuthorService>(
            std::move(context), session.chainOver(std::make_unique<SharedHttpClient>(fake)));
    }

    // Passes the fixture's books, which are empty unless the test fills them. With force set, the
    // service asks the server again even when it holds an entry.
    AuthorProfileResponse profileOf(AuthorService &service, const QString &name, bool force = false)
    {
        return run(service.fetchAuthorProfile(name, books, force));
    }

    FakeHttpClient fake;
    QList<BookModel> books;
    QList<ArticleModel> articles;
    bool articlesFail = false;
};

TEST_F(AuthorProfileTest, OneRegionAsksOnceForAnAuthorAndARefreshAsksAgain)
{
    // The key is written "Name" on purpose: property names must match whatever their case. If it
    // went unread, the blank name would lead to the local profile, whose subtitle is different.
    fake.answer("GET", kProfilePath, FakeHttpAnswer::json(R"({"Name":"Абай Құнанбайұлы","subtitle":"Ақын"})"));
    const auto service = makeService();
    EXPECT_EQ(profileOf(*service, u"Абай"_s).subtitle, u"Ақын"_s);
    // The short name and the full name with stray spaces must lead to one cache entry, so this
    // second call sends nothing.
    EXPECT_EQ(profileOf(*service, u" Абай Құнанбайұлы "_s).name, u"Абай Құнанбайұлы"_s);
    ASSERT_EQ(fake.requests().size(), 1u);
    const HttpRequest &first = fake.requests().front();
    // The call asked for the short name, yet the query carries the full one: aliases are resolved
    // before the request is built.
    EXPECT_EQ(first.url.query(QUrl::FullyEncoded),
        u"name="_s + QString::fromLatin1(QUrl::toPercentEncoding(u"Абай Құнанбайұлы"_s)));
    EXPECT_EQ(first.headers.value("Accept"), "application/json");
    profileOf(*service, u"Абай"_s, true);
    EXPECT_EQ(fake.requests().size(), 2u);
    // China keeps its own entry and says so to the server.
    const auto china = makeService(u"CN"_s);
    profileOf(*china, u"Абай"_s);
    EXPECT_TRUE(fake.requests().back().url.query().endsWith(u"&country=CN"_s));
}

// A 404 or 403 is the server's own decision about the author, so it throws even in Kazakhstan,
// where other failures would give a local profile.
TEST_F(AuthorProfileTest, ARefusalFailsEvenOutsideChinaAndEmptiesTheCachedEntry)
{
    for (const int status : {404, 403}) {
        SCOPED_TRACE(status);
        // The first answer fills the cache and the second refuses the forced refresh.
        fake.answerSequence("GET", kProfilePath,
            {FakeHttpAnswer::json(R"({"name":"Абай Құнанбайұлы"})"), FakeHttpAnswer::json("{}", status)});
        // A new service for each status starts without the entry left by the previous round.
        const auto service = makeService();
        profileOf(*service, u"Абай"_s);
        EXPECT_THROW(profileOf(*service, u"Абай"_s, true), AuthorProfileUnavailableException);
        // The entry is gone: the next open asks again.
        const size_t asked = fake.requests().size();
        // The count is compared with a running total, because the fake is not reset between
        // rounds: asked is 2 in the first round and 5 in the second.
        EXPECT_THROW(profileOf(*service, u"Абай"_s), AuthorProfileUnavailableException);
        EXPECT_EQ(fake.requests().size(), asked + 1);
    }
}

TEST_F(AuthorProfileTest, OtherFailuresGiveTheLocalProfileOnlyInAKnownRegionOutsideChina)
{
    FakeHttpAnswer timeOut = FakeHttpAnswer::json("{}");
    timeOut.held = true;
    // A blank name and an HTML page arrive with status 200 but count as failures, just like a 500.
    // The local flag tells whether the row expects a local profile or an exception.
    const struct {
        const char *name;
        FakeHttpAnswer answer;
        std::optional<QString> country;
        bool local;
    } rows[] = {{"timeOutInKazakhstan", timeOut, u"KZ"_s, true}, {"timeOutInChina", timeOut, u"CN"_s, false},
        {"serverErrorWithNoCountry", FakeHttpAnswer::json("{}", 500), std::nullopt, false},
        {"emptyName", FakeHttpAnswer::json(R"({"name":"  "})"), u"KZ"_s, true},
        {"htmlPage", FakeHttpAnswer::status(200, "<html></html>"), u"KZ"_s, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.answer("GET", kProfilePath, row.answer);
        // Each row needs its own service, otherwise a profile kept from an earlier row would
        // answer without a request.
        const auto service = makeService(row.country);
        if (!row.local) {
            EXPECT_THROW(profileOf(*service, u"Абай"_s), AuthorProfileUnavailableException);
            continue;
        }
        const AuthorProfileResponse profile = profileOf(*service, u"Абай"_s);
        // The local profile keeps the name as it was asked for and does not swap in the full form.
        EXPECT_EQ(profile.name, u"Абай"_s);
        EXPECT_EQ(profile.webMaterials.size(), 4); // the outside searches; no encyclopedia page
        // Kept like a server profile.
        const size_t asked = fake.requests().size();
        // The total is taken after the first call because building a local profile can also ask
        // the encyclopedia. From here on nothing at all may be sent.
        profileOf(*service, u"Абай"_s);
        EXPECT_EQ(fake.requests().size(), asked);
    }
}

TEST_F(AuthorProfileTest, TheLocalProfileSortsBooksAndArticlesAndLeavesTheAuthorOutOfTheRelated)
{
    // Books 1 and 4 are by the author, 2 names him in its title and 3 only in its description, 5
    // has nothing to do with him, and 6 is his but is switched off below.
    books = {book(u"1"_s, u"Қара сөздер"_s, u"Абай Құнанбайұлы"_s),
        book(u"2"_s, u"Абай Құнанбайұлы: өмірі"_s, u"Мұхтар Әуезов"_s),
        book(u"3"_s, u"Зерттеу"_s, std::nullopt, u"Абай Құнанбайұлы мұрасы туралы"_s),
        book(u"4"_s, u"Өлеңдер"_s, u"Абай Құнанбайұлы"_s), book(u"5"_s, u"Көшпенділер"_s, u"Ілияс Есенберлин"_s),
        book(u"6"_s, u"Ескі"_s, u"Абай Құнанбайұлы"_s)};
    // Index 5 is the book with id 6, which must then be missing from the authored list.
    books[5].isActive = false;
    // The capital in "Story" checks that types match whatever their case, the missing type must
    // become "general", and a3 is inactive and must not show.
    articles = {article(u"a1"_s, u"Story"_s), article(u"a2"_s, std::nullopt), article(u"a3"_s, u"story"_s, false)};
    const auto service = makeService();
    // Calls the builder directly, with no profile request before it. It works afresh on each call,
    // which the second build at the end of this test depends on.
    const AuthorProfileResponse profile = run(service->buildLocalAuthorProfile(u"Абай Құнанбайұлы"_s, books));

    QStringList authored;
    for (const AuthorBookItem &item : profile.authoredBooks)
        authored += item.id;
    EXPECT_EQ(authored, (QStringList {u"1"_s, u"4"_s}));
    ASSERT_EQ(profile.researchBooksAboutAuthor.size(), 2);
    // A book by another author whose title names the author is about the author.
    EXPECT_EQ(profile.researchBooksAboutAuthor[0].id, u"2"_s);
    EXPECT_EQ(profile.researchBooksAboutAuthor[0].author, u"Мұхтар Әуезов"_s);
    // Book 3 has no author at all, which comes out as an empty string.
    EXPECT_EQ(profile.researchBooksAboutAuthor[1].author, QString());

    ASSERT_EQ(profile.authoredStories.size(), 1);
    EXPECT_EQ(profile.authoredStories[0].articleTypeLabel, u"Әңгіме"_s);
    EXPECT_EQ(profile.authoredStories[0].thumbnailUrl, u"https://api.zelmora.test/cover/a1"_s);
    ASSERT_EQ(profile.articlesAboutAuthor.size(), 1);
    EXPECT_EQ(profile.articlesAboutAuthor[0].articleType, u"general"_s);
    EXPECT_EQ(profile.articlesAboutAuthor[0].articleTypeLabel, u"Мақала"_s);

    QStringList related;
    for (const AuthorCircleItem &item : profile.relatedAuthors)
        related += item.name;
    // The author of book 2 belongs among the related, while the author whose profile this is must
    // not be listed beside himself.
    EXPECT_FALSE(related.contains(u"Абай Құнанбайұлы"_s));
    EXPECT_TRUE(related.contains(u"Мұхтар Әуезов"_s));

    // The initials are the first letters of the two words of the name.
    EXPECT_EQ(profile.initials, u"АҚ"_s);
    EXPECT_EQ(profile.subtitle, u"Жазушы"_s);
    EXPECT_EQ(profile.biographySummary,
        u"Бұл парақшада Абай Құнанбайұлы шығармалары, өмірбаяны, мақалалары, эсселері, естеліктері мен медиасы жинақталған."_s);
    ASSERT_EQ(profile.webMaterials.size(), 4);
    EXPECT_EQ(profile.webMaterials[0].url,
        u"https://adebiportal.kz/kz/search?q="_s + QString::fromLatin1(QUrl::toPercentEncoding(u"Абай Құнанбайұлы"_s)));
    // Only the part before the question mark is compared, so the search parameters of this address
    // are not pinned.
    EXPECT_EQ(profile.webMaterials[2].url.section(u'?', 0, 0), u"https://qazaqadebieti.kz/"_s);
    EXPECT_EQ(profile.webMaterials[3].sourceName, u"Егемен Қазақстан"_s);

    // A failed article fetch leaves the articles out, nothing else.
    articlesFail = true;
    // The same service sees the changed flag because its fetch function reads the fixture on each
    // call.
    const AuthorProfileResponse without = run(service->buildLocalAuthorProfile(u"Абай Құнанбайұлы"_s, books));
    EXPECT_TRUE(without.authoredStories.isEmpty());
    EXPECT_EQ(without.authoredBooks.size(), 2);
}

TEST_F(AuthorProfileTest, TheEncyclopediaGivesSummarySectionsPortraitAndPage)
{
    // The backslash sequences stay as they are in the raw string and become line breaks when the
    // JSON is parsed. The text before the first "==" line has no heading of its own, and the
    // spaces around the picture address must be trimmed.
    fake.answer("GET", kWikiPath, FakeHttpAnswer::json(R"({"query":{"pages":{"123":{"title":"Абай Құнанбайұлы",
        "thumbnail":{"source":" https://upload.test/abai.jpg "},
        "extract":"Абай — ақын.\n== Өмірі ==\nАбай 1845 жылы Шыңғыс тауында дүниеге келген, әкесі Құнанбай.\n"}}}})"));
    const auto service = makeService();
    const AuthorProfileResponse profile = run(service->buildLocalAuthorProfile(u"Абай"_s, {}));
    const HttpRequest &request = fake.requests("GET", kWikiPath).front();
    // Compared fully encoded, so both the order of the keys and the escaping are fixed.
    EXPECT_EQ(request.url.query(QUrl::FullyEncoded),
        u"action=query&prop=extracts%7Cpageimages&explaintext=1&piprop=thumbnail&pithumbsize=500&redirects=1&titles=%D0%90%D0%B1%D0%B0%D0%B9&format=json&origin=*"_s);
    EXPECT_EQ(profile.biographySummary, u"Абай — ақын."_s);
    ASSERT_EQ(profile.biographySections.size(), 2);
    // The lead text serves twice: as the summary and as a first section under a heading supplied
    // by the service. One heading in the extract therefore gives two sections.
    EXPECT_EQ(profile.biographySections[0].heading, u"Қысқаша мәлімет"_s);
    EXPECT_EQ(profile.biographySections[1].heading, u"Өмірі"_s);
    EXPECT_EQ(profile.avatarUrl, u"https://upload.test/abai.jpg"_s);
    // The page address comes from the title in the answer, with an underscore for the space, and
    // not from the shorter name that was asked.
    const QString page
        = u"https://kk.encyclopedia.test/wiki/"_s + QString::fromLatin1(QUrl::toPercentEncoding(u"Абай_Құнанбайұлы"_s));
    EXPECT_EQ(profile.wikipediaUrl, page);
    // The encyclopedia page goes in front of the four outside searches, making five.
    ASSERT_EQ(profile.webMaterials.size(), 5);
    EXPECT_EQ(profile.webMaterials[0].url, page);
    EXPECT_EQ(profile.webMaterials[0].materialType, u"biography"_s);
    EXPECT_EQ(profile.webMaterials[0].snippet, u"Абай — ақын."_s);
    // The portrait is remembered for the circles without asking the summary endpoint.
    EXPECT_EQ(run(service->resolveAuthorAvatar(u"Абай"_s)), u"https://upload.test/abai.jpg"_s);
    EXPECT_EQ(fake.requests().size(), 1u);

    // MediaWiki reports an unknown title as a page with a negative id and a "missing" member,
    // which must give no profile.
    fake.answer("GET", kWikiPath, FakeHttpAnswer::json(R"({"query":{"pages":{"-1":{"title":"Жоқ","missing":""}}}})"));
    EXPECT_FALSE(run(service->fetchKazakhWikipediaProfile(u"Жоқ"_s)));
}

// A media object of the list; `extra` adds members.
std::string mediaObject(const char *id, const char *title, const std::string &extra = {})
{
    // The extra text is pasted in before the closing brace, so it has to start with its own comma.
    // Objects made here have a localUrl; m5 and m6 are written by hand because they must lack one.
    return std::string(R"({"id":")") + id + R"(","title":")" + title + R"(","localUrl":"/uploads/a.mp4")" + extra + "}";
}

TEST_F(AuthorProfileTest, MediaListsTheItemsThatConcernTheAuthor)
{
    const std::string list = "[" + mediaObject("m1", "Абайдың өлеңдері") + "," + mediaObject("m2", "Абайлап оқы") + ","
        + mediaObject("m3", "Дыбыс", R"(,"articleId":"a1")") + ","
        + mediaObject("m4", "Абай туралы", R"(,"courseId":"c1")") + ","
        + R"({"id":"m5","title":"Абай әндері"},{"id":"m6","title":"Абай жайлы","errorMessage":"failed"},)"
        + mediaObject("  ", "Абай") + "," + mediaObject("m7", "Жаңа", R"(,"author":"Абай")") + ","
        + mediaObject("m8", "Ақ", R"(,"topic":"ақ")") + "," + mediaObject("m1", "Абай: жаңа нұсқа") + "]";
    fake.answer("GET", kMediaPath, FakeHttpAnswer::json(QByteArray::fromStdString(list)));
    AuthorProfileResponse profile;
    profile.name = u"Абай"_s;
    profile.aliases = {u"Ақ"_s};
    // This story id is what links m3, whose title says nothing of the author.
    profile.authoredStories = {AuthorArticleItem {.id = u"a1"_s}};
    // With a token stored, the list request must carry a bearer header; the next test covers the
    // case without one.
    storeTokens(token({{"sub", "u1"}}));
    const auto service = makeService();
    const QList<UploadedMediaItem> media = run(service->fetchAuthorMedia(profile));
    QStringList shown;
    for (const UploadedMediaItem &item : media)
        shown += item.id + u':' + item.title;
    // "ның"-like endings count, a longer word does not, the article links, course media never show, an item
    // that cannot play shows only with a server status, a two-letter alias never matches, a later copy replaces.
    EXPECT_EQ(shown, (QStringList {u"m1:Абай: жаңа нұсқа"_s, u"m3:Дыбыс"_s, u"m6:Абай жайлы"_s, u"m7:Жаңа"_s}));
    const HttpRequest &request = fake.requests().back();
    EXPECT_EQ(request.url.query(), u"take=50"_s);
    EXPECT_TRUE(request.headers.value("Authorization").value_or("").startsWith("Bearer "));
}

// Unlike the profile, the media list has no local replacement: a server error and an answer of the
// wrong shape both end in a UserError, each with its own message.
TEST_F(AuthorProfileTest, MediaFailsWhenTheListCannotBeRead)
{
    const struct {
        const char *name;
        FakeHttpAnswer answer;
        QString message;
    } rows[] = {{"serverError", FakeHttpAnswer::json("[]", 500), u"Автордың медиа материалдары қазір қолжетімсіз."_s},
        {"object", FakeHttpAnswer::json(R"({"items":[]})"), u"Автордың медиа тізімі оқылмады."_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.answer("GET", kMediaPath, row.answer);
        const auto service = makeService(u"CN"_s);
        // A try block is used because the message has to be checked as well as the type. Reaching
        // the line after the call means nothing was thrown.
        try {
            run(service->fetchAuthorMedia(AuthorProfileResponse {.name = u"Абай"_s}));
            ADD_FAILURE() << "no failure";
        } catch (const UserError &error) {
            EXPECT_EQ(error.message(), row.message);
        }
        EXPECT_EQ(fake.requests().back().url.query(), u"take=50&country=CN"_s);
        EXPECT_FALSE(fake.requests().back().headers.contains("Authorization")); // no token stored
    }
}

} // namespace
} // namespace author_profile_test
