// AuthorService's author profiles: the server's, the one built on the device, the encyclopedia article and the
// author's media.
#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/articles/article_service.h"
#include "app/services/authors/author_media_matcher.h"
#include "app/services/authors/author_profile_unavailable_exception.h"
#include "app/services/authors/author_service.h"
#include "app/services/authors/author_texts.h"
#include "app/services/authors/author_wiki_extract.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/authors/author_catalog_fallback.h"
#include "app/utils/json/json.h"
#include "app/utils/network/url_encoding.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

bool isChinaCode(const std::optional<QString> &country)
{
    return country && country->trimmed().toUpper() == u"CN"_s;
}

// The key for the profile and avatar caches and the name sent to the server, so spellings with one
// canonical form share an entry. A name with no canonical form is kept trimmed.
QString profileKeyName(const QString &name)
{
    const QString canonical = AuthorCatalogFallback::canonicalize(name);
    return canonical.isEmpty() ? name.trimmed() : canonical;
}

// The site's search page with the name under the query key.
QString searchUrl(const QString &base, const QString &path, const QString &key, const QString &name)
{
    return base + path + u'?' + key + u'=' + encodeUriComponent(name);
}

QUrl withQuery(const QString &address, const QStringList &query)
{
    QUrl url(address);
    // The parts come in percent-encoded, and strict mode takes them as such without repairing
    // stray characters; a value must therefore pass encodeUriComponent first.
    url.setQuery(query.join(u'&'), QUrl::StrictMode);
    return url;
}

} // namespace

// Exceptions and blank answers both become none, so callers need no try block: " cn " gives "CN",
// a failed detection gives none.
QCoro::Task<std::optional<QString>> AuthorService::countryOrNone()
{
    try {
        QCoro::Task<std::optional<QString>> detecting = detectCountryCode();
        const std::optional<QString> country = co_await std::move(detecting);
        if (country && !country->trimmed().isEmpty())
            co_return country->trimmed().toUpper();
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

// Looks in the cache, then asks the server, then builds a profile on the device. requestProfile
// tells a refusal, which is thrown, from no answer, which is none: a refusal ends the call in any
// country, while no answer lets the device build one if the country is known and is not China.
QCoro::Task<AuthorProfileResponse> AuthorService::fetchAuthorProfile(
    QString name, QList<BookModel> books, bool forceRefresh)
{
    const QString keyName = profileKeyName(name);
    QCoro::Task<std::optional<QString>> detecting = countryOrNone();
    const std::optional<QString> country = co_await std::move(detecting);
    const bool forChina = isChinaCode(country);
    // Two keys for one name keep the answer for China apart from the others. An unknown country
    // writes under "global:" but never reads it, as the cache is used only with a known country.
    const QString cacheKey = (forChina ? u"cn:"_s : u"global:"_s) + keyName;
    if (!forceRefresh && country) {
        if (const auto cached = m_profiles.constFind(cacheKey); cached != m_profiles.constEnd()) {
            const AuthorProfileResponse profile = *cached;
            co_return profile;
        }
    }
    bool unavailable = false;
    std::optional<AuthorProfileResponse> answered;
    try {
        QCoro::Task<std::optional<AuthorProfileResponse>> requesting = requestProfile(keyName, forChina);
        answered = co_await std::move(requesting);
    } catch (const AuthorProfileUnavailableException &) {
        unavailable = true;
    }
    // A refusal also removes the stored profile, so a later call cannot serve it from the cache.
    if (unavailable) {
        m_profiles.remove(cacheKey);
        throw AuthorProfileUnavailableException();
    }
    if (answered) {
        m_profiles.insert(cacheKey, *answered);
        co_return *answered;
    }
    // China and an unknown region never see a profile built on the device.
    if (forChina || !country)
        throw AuthorProfileUnavailableException();
    QCoro::Task<AuthorProfileResponse> building = buildLocalAuthorProfile(name, std::move(books));
    const AuthorProfileResponse local = co_await std::move(building);
    // The device's profile takes the same place as a server answer: later calls get it from the
    // cache until one with forceRefresh asks the server again.
    m_profiles.insert(cacheKey, local);
    co_return local;
}

// Three outcomes: a profile, none when there was no usable answer, or the exception when the
// server refuses. A time-out, a status of 500, a body that is not an object and a profile without
// a name all count as no usable answer.
QCoro::Task<std::optional<AuthorProfileResponse>> AuthorService::requestProfile(QString keyName, bool forChina)
{
    QStringList query {u"name="_s + encodeUriComponent(keyName)};
    if (forChina)
        query += u"country=CN"_s;
    HttpRequest request("GET", withQuery(m_context.routing.api.apiUrl(kProfilePath), query));
    request.headers.set("Accept", "application/json");
    // The copied pointer keeps the client alive during the wait even if the service is given
    // another one.
    const std::shared_ptr<HttpClient> client = m_client;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kProfileTimeout, request);
        response = co_await std::move(sending);
    } catch (const std::exception &) {
        co_return std::nullopt; // a failure or time-out: the caller decides on the fallback
    }
    // These two are the server's decision about the author, so they must not end as none, which
    // would let the device build the profile after all.
    if (response.status == 403 || response.status == 404)
        throw AuthorProfileUnavailableException();
    if (response.status != 200)
        co_return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_object())
        co_return std::nullopt;
    AuthorProfileResponse profile = AuthorProfileResponse::fromJson(*root);
    if (profile.name.isEmpty())
        co_return std::nullopt;
    co_return profile;
}

QCoro::Task<QList<ArticleModel>> AuthorService::authorArticles(QString name)
{
    const ArticlesByAuthor fetch = m_context.fetchArticlesByAuthor; // the service may be replaced meanwhile
    if (fetch) {
        QCoro::Task<QList<ArticleModel>> fetching = fetch(std::move(name));
        const QList<ArticleModel> articles = co_await std::move(fetching);
        co_return articles;
    }
    QCoro::Task<QList<ArticleModel>> fetching = articles().fetchArticlesByAuthor(std::move(name));
    const QList<ArticleModel> articles = co_await std::move(fetching);
    co_return articles;
}

// Puts a profile together from the given books, the author's articles, the encyclopedia and fixed
// search links. Missing pieces do not stop it: a failed article fetch leaves those lists empty,
// and a missing encyclopedia page leaves a stock summary and sets no picture.
QCoro::Task<AuthorProfileResponse> AuthorService::buildLocalAuthorProfile(QString name, QList<BookModel> books)
{
    const QString lowered = name.toLower();
    AuthorProfileResponse profile;
    profile.name = name;
    profile.initials = AuthorCatalogFallback::buildInitials(name);
    for (const BookModel &book : books) {
        if (!book.isActive || book.deleted)
            continue;
        AuthorBookItem item {
            book.id, book.title, QString(), book.description, book.categoryId, book.thumbnailUrl, book.coverUrl};
        // The primary author decides first, so a book goes into one list at most: one by the
        // author that also has the name in its title is authored, not research.
        const std::optional<QString> primary = AuthorCatalogFallback::extractPrimaryAuthor(book.author);
        if (primary && primary->toLower() == lowered) {
            item.author = book.author.value_or(name);
            profile.authoredBooks += item;
        } else if (book.title.toLower().contains(lowered)
            || book.description.value_or(QString()).toLower().contains(lowered)) {
            item.author = book.author.value_or(QString());
            profile.researchBooksAboutAuthor += item;
        }
    }

    try {
        QCoro::Task<QList<ArticleModel>> fetching = authorArticles(name);
        const QList<ArticleModel> articles = co_await std::move(fetching);
        for (const ArticleModel &article : articles) {
            if (!article.isActive)
                continue;
            // Only the type "story", in any case, counts as the author's own; an article without a
            // type goes to those about the author.
            if (article.articleType.value_or(QString()).toLower() == u"story"_s)
                profile.authoredStories += mapArticleToDto(article);
            else
                profile.articlesAboutAuthor += mapArticleToDto(article);
        }
    } catch (const std::exception &) {
        // The articles are simply missing from the profile.
    }

    QCoro::Task<std::optional<AuthorWikiExtractResult>> reading = fetchKazakhWikipediaProfile(name);
    const std::optional<AuthorWikiExtractResult> wiki = co_await std::move(reading);

    // The remainder fits an int and changes with the clock, so the related authors vary between
    // builds: 1700000012345 gives 12345.
    const int seed = int(m_context.routing.clock.nowUtcMs() % 100000);
    const AuthorCirclesResponse circles = localAuthorCircles(kRelatedAuthorCount, books, seed, std::nullopt);
    // The draw may include the author, who is skipped without a replacement, so the section can
    // hold one fewer than kRelatedAuthorCount.
    for (const AuthorCircleItem &author : circles.authors) {
        if (author.name.toLower() != lowered && profile.relatedAuthors.size() < kRelatedAuthorCount)
            profile.relatedAuthors += author;
    }

    // A non-empty address proves that wiki is set, which the read of its summary below relies on.
    const QString pageUrl = wiki ? wiki->pageUrl : QString();
    if (!pageUrl.isEmpty()) {
        const QString summary = wiki->summary;
        profile.webMaterials += AuthorWebMaterial {name + u" — Қазақша Уикипедиядағы энциклопедиялық мақала"_s, pageUrl,
            u"Қазақша Уикипедия"_s, u"biography"_s, u"Өмірбаян · Энциклопедия"_s,
            summary.isEmpty() ? name + u" өмірбаяны, шығармашылық жолы және еңбектері тізімі."_s : summary};
    }
    profile.webMaterials += outsideMaterials(name);

    if (wiki)
        profile.avatarUrl = wiki->thumbnailUrl;
    if (wiki && !wiki->summary.isEmpty())
        profile.biographySummary = wiki->summary;
    else
        profile.biographySummary = u"Бұл парақшада "_s + name
            + u" шығармалары, өмірбаяны, мақалалары, эсселері, естеліктері мен медиасы жинақталған."_s;
    if (wiki)
        profile.biographySections = wiki->sections;
    if (!pageUrl.isEmpty())
        profile.wikipediaUrl = pageUrl;
    co_return profile;
}

// Builds addresses only and sends nothing, so the links appear whether or not a site has anything
// on the name.
QList<AuthorWebMaterial> AuthorService::outsideMaterials(const QString &name) const
{
    const ApiSettings &sites = m_context.routing.api.settings();
    return {
        AuthorWebMaterial {name + u": шығармалары, өмірбаяны және зерттеу мақалалар"_s,
            searchUrl(sites.literaturePortalBaseUrl, u"/kz/search"_s, u"q"_s, name), u"Әдебиет порталы"_s,
            u"research"_s, u"Әдеби зерттеулер"_s,
            u"«Әдебиет порталындағы» "_s + name
                + u" шығармашылығына арналған зерттеулер, эсселер мен әдеби талдаулар."_s},
        AuthorWebMaterial {name + u" туралы танымдық мақалалар мен эсселер"_s,
            searchUrl(sites.infoPortalBaseUrl, u"/search"_s, u"q"_s, name),
            sites.infoPortalName + u" ақпараттық порталы"_s, u"essay"_s, u"Эссе және таным"_s,
            sites.infoPortalName + u" порталында жарияланған "_s + name
                + u" мұрасы, ұлттық руханият пен әдебиет хақындағы мақалалар."_s},
        AuthorWebMaterial {name + u" мұрасы және қазақ әдебиеті сыны"_s,
            searchUrl(sites.literaryNewspaperBaseUrl, u"/"_s, u"s"_s, name), u"Қазақ әдебиеті газеті"_s, u"research"_s,
            u"Әдеби сын · Мақала"_s,
            u"«Қазақ әдебиеті» басылымындағы "_s + name + u" шығармалары туралы сыни мақалалар мен естеліктер."_s},
        AuthorWebMaterial {name + u" тұлғасы мен шығармашылық мұрасы"_s,
            searchUrl(sites.nationalNewspaperBaseUrl, u"/search"_s, u"q"_s, name), sites.nationalNewspaperName,
            u"article"_s, u"Танымдық мақала"_s,
            u"Республикалық «"_s + sites.nationalNewspaperName + u"» газетіндегі "_s + name
                + u" жайлы зерттеулер мен тарихи-әдеби деректер."_s},
    };
}

// The cover image stands in only for an absent thumbnail; one that is present but empty is kept.
// The label ignores the case of the type.
AuthorArticleItem AuthorService::mapArticleToDto(const ArticleModel &article)
{
    const QString type = article.articleType.value_or(AuthorArticleItem::kGeneralType);
    return AuthorArticleItem {article.id, article.title, article.summary, article.author,
        article.thumbnailUrl ? article.thumbnailUrl : article.coverImageUrl, type,
        type.toLower() == u"story"_s ? u"Әңгіме"_s : AuthorArticleItem::kArticleLabel, article.viewCount};
}

// Asks a MediaWiki API for the article named after the author and returns its parsed text, picture
// and address, or none when no readable text comes back. On the way it also stores the picture in
// m_avatars for the circles.
QCoro::Task<std::optional<AuthorWikiExtractResult>> AuthorService::fetchKazakhWikipediaProfile(QString name)
{
    const QString base = m_context.encyclopediaBaseUrl;
    // An address that is empty, without a host or not HTTPS switches the lookup off before any
    // request.
    if (QUrl(base).scheme() != u"https"_s || QUrl(base).host().isEmpty())
        co_return std::nullopt;
    // %7C is the encoded bar between the two properties. redirects=1 makes the answer carry the
    // target page, whose title can differ from the name asked for.
    const QUrl url = withQuery(base + kEncyclopediaActionPath,
        {u"action=query"_s, u"prop=extracts%7Cpageimages"_s, u"explaintext=1"_s, u"piprop=thumbnail"_s,
            u"pithumbsize=500"_s, u"redirects=1"_s, u"titles="_s + encodeUriComponent(name), u"format=json"_s,
            u"origin=*"_s});
    const HttpRequest request("GET", url);
    const std::shared_ptr<HttpClient> client = m_client;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kEncyclopediaTimeout, request);
        response = co_await std::move(sending);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (response.status != 200)
        co_return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(response);
    // Each lookup gives nullptr when the level above is absent or not an object, so the single
    // test below covers the whole chain.
    const ordered_json *query = root && root->is_object() ? json::find(*root, "query") : nullptr;
    const ordered_json *pages = query && query->is_object() ? json::find(*query, "pages") : nullptr;
    if (!pages || !pages->is_object() || pages->empty())
        co_return std::nullopt;
    // MediaWiki keys the pages by page id, which is not known beforehand; one title was asked for,
    // so the first entry is the one.
    const ordered_json &page = pages->begin().value();
    // The mere presence of "missing" marks a title without a page, whatever its value.
    if (!page.is_object() || page.contains("missing"))
        co_return std::nullopt;
    const ordered_json *extractValue = json::find(page, "extract");
    const QString extract
        = extractValue && !extractValue->is_null() ? json::toString(*extractValue).value_or(QString()) : QString();
    if (extract.trimmed().isEmpty())
        co_return std::nullopt;

    AuthorWikiExtractResult result = AuthorWikiExtract::parse(extract.trimmed());
    const ordered_json *titleValue = json::find(page, "title");
    // The page's own title is preferred for the address, since a redirect may have led elsewhere
    // than name.
    QString title
        = titleValue && titleValue->is_string() ? QString::fromStdString(titleValue->get<std::string>()) : name;
    if (const ordered_json *thumbnail = json::find(page, "thumbnail"); thumbnail && thumbnail->is_object()) {
        const ordered_json *source = json::find(*thumbnail, "source");
        if (source && source->is_string()) {
            const QString address = QString::fromStdString(source->get<std::string>()).trimmed();
            if (!address.isEmpty()) {
                result.thumbnailUrl = address;
                m_avatars.insert(profileKeyName(name), address);
            }
        }
    }
    // Page addresses use underscores for spaces: "Абай Құнанбайұлы" becomes "Абай_Құнанбайұлы"
    // before it is percent-encoded.
    result.pageUrl = base + u"/wiki/"_s + encodeUriComponent(title.replace(u' ', u'_'));
    co_return result;
}

QCoro::Task<std::optional<QString>> AuthorService::readToken()
{
    return TokenStore::accessTokenOf(m_context.tokens);
}

// Reads the general media list and picks out the author's items on the device. Unlike the profile
// lookups it hides no failure of the request: an exception from sending passes through, and a bad
// status or body throws a UserError.
QCoro::Task<QList<UploadedMediaItem>> AuthorService::fetchAuthorMedia(AuthorProfileResponse profile)
{
    QCoro::Task<std::optional<QString>> detecting = countryOrNone();
    const std::optional<QString> country = co_await std::move(detecting);
    QCoro::Task<std::optional<QString>> reading = readToken();
    const std::optional<QString> token = co_await std::move(reading);

    QStringList query {u"take="_s + QString::number(kMediaTake)};
    if (isChinaCode(country))
        query += u"country=CN"_s;
    HttpRequest request("GET", withQuery(m_context.routing.api.apiUrl(kMediaListPath), query));
    request.headers.set("Accept", "application/json");
    // The access token goes only to the back end's own origins, and only over HTTPS.
    const QString bearer = token.value_or(QString()).trimmed();
    if (!bearer.isEmpty() && request.url.scheme() == u"https"_s && m_context.routing.api.isAppOrigin(request.url))
        request.headers.set("Authorization", "Bearer " + bearer.toUtf8());
    const std::shared_ptr<HttpClient> client = m_client;
    QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kMediaTimeout, request);
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        throw UserError(AuthorTexts::mediaUnavailable, QString::number(response.status));
    // Checked before parsing, so an oversized body costs no parse.
    if (response.body.size() > kMaxMediaListBytes)
        throw UserError(AuthorTexts::mediaUnreadable);
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_array())
        throw UserError(AuthorTexts::mediaUnreadable);

    const AuthorMediaMatcher matcher(profile);
    const QDateTime now = m_context.routing.clock.nowLocal();
    QList<UploadedMediaItem> gathered;
    qsizetype read = 0;
    for (const ordered_json &element : *root) {
        // Skipped elements count too, so the loop never uses anything past the first kMediaTake
        // entries, whatever the server sends.
        if (++read > kMediaTake)
            break; // no more than were asked for
        if (!element.is_object())
            continue;
        const ordered_json *idValue = json::find(element, "id");
        // The id is what later copies are matched by, so an element without one cannot be kept.
        if (!idValue || idValue->is_null() || json::toString(*idValue).value_or(QString()).trimmed().isEmpty())
            continue;
        const UploadedMediaItem item = UploadedMediaItem::fromServerJson(element, now);
        if (item.belongsToCourse())
            continue; // lesson media belong to their course
        // Dropped only when both fail: an item not playable in the country stays if the server
        // gave it any status.
        if (!item.isPlayableForCountry(country) && !item.hasAnyServerStatus())
            continue;
        if (!matcher.concerns(item, element))
            continue;
        // Searches what is gathered so far, at most kMediaTake items; ids A, B, A give two items,
        // the later A still first.
        const auto same = std::find_if(gathered.begin(), gathered.end(),
            [&item](const UploadedMediaItem &earlier) { return earlier.id == item.id; });
        if (same != gathered.end())
            *same = item; // the later copy, in the earlier one's place
        else
            gathered += item;
    }
    co_return gathered;
}
