/*
 * Builds the author profile screen over hand-written answers, so its looks can be drawn without a
 * service. screen() captures the wanted State in two source callbacks; a request then runs
 * answerProfile or answerMedia, which return the fixtures, throw, or wait without end. The
 * callbacks that open books, articles, media and links do nothing, and the circles section is
 * borrowed from galleryAuthors. The tab is selected through the page's controller right after
 * construction.
 */
#include "gallery_author_profile.h"

#include "app/platform/system/system_clock.h"
#include "app/screens/authors/author_profile_screen.h"
#include "app/utils/async/completion_gate.h"
#include "gallery_authors.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace galleryAuthorProfile {

namespace {

// The lists mix full and sparse entries, so rows with missing parts are drawn beside complete
// ones: the first article about the author has a summary but no type label, the second a label but
// no summary, the third a type with its label.
AuthorProfileResponse fixtureProfile()
{
    AuthorProfileResponse profile;
    profile.name = u"Абай Құнанбайұлы"_s;
    profile.initials = u"АҚ"_s;
    profile.subtitle = u"Ақын, ойшыл"_s;
    profile.birthDeathYears = u"1845–1904"_s;
    profile.biographySummary = u"Қазақтың ұлы ақыны, ағартушы, жазба әдебиетінің негізін салушы. Өлеңдері мен қара "
                               u"сөздері халықтың рухани қазынасына айналды."_s;
    profile.wikipediaUrl = u"https://kk.wikipedia.org/wiki/Абай_Құнанбайұлы"_s;
    profile.biographySections
        = {AuthorBiographySection {u"Қысқаша мәлімет"_s, u"Абай Шыңғыс тауының баурайында дүниеге келген."_s},
            AuthorBiographySection {u"Шығармашылығы"_s,
                u"Ақын орыс және шығыс әдебиетін қазақ оқырманына таныстырып, жүзден астам өлең жазды."_s}};
    // The books copy profile.name as their author, so the name has to be set before this point.
    profile.authoredBooks = {AuthorBookItem {.id = u"qara-soz"_s, .title = u"Қара сөздер"_s, .author = profile.name},
        AuthorBookItem {.id = u"olender"_s, .title = u"Өлеңдер жинағы"_s, .author = profile.name},
        AuthorBookItem {.id = u"audarma"_s, .title = u"Аудармалар"_s, .author = profile.name}};
    profile.authoredStories = {AuthorArticleItem {.id = u"s1"_s,
        .title = u"Күз"_s,
        .summary = u"Табиғат пен адам көңілі туралы шағын шығарма."_s,
        .articleType = u"story"_s,
        .articleTypeLabel = u"Әңгіме"_s}};
    profile.articlesAboutAuthor = {AuthorArticleItem {.id = u"a1"_s,
                                       .title = u"Абай мұрасы бүгін"_s,
                                       .summary = u"Ақын шығармаларының бүгінгі оқырманға берер сабағы."_s},
        AuthorArticleItem {.id = u"a2"_s, .title = u"Замандастарының естеліктері"_s, .articleTypeLabel = u"Мақала"_s},
        AuthorArticleItem {
            .id = u"a3"_s, .title = u"Абай әлемі"_s, .articleType = u"video"_s, .articleTypeLabel = u"Видео"_s}};
    profile.researchBooksAboutAuthor
        = {AuthorBookItem {.id = u"abai-joly"_s, .title = u"Абай жолы"_s, .author = u"Мұхтар Әуезов"_s}};
    // Reads name, wikipediaUrl and biographySummary from above. Dereferencing wikipediaUrl is
    // valid because this function has already assigned it; moving this block up would break that.
    // The third entry leaves its last field unset.
    profile.webMaterials = {
        AuthorWebMaterial {profile.name + u" — Қазақша Уикипедиядағы энциклопедиялық мақала"_s, *profile.wikipediaUrl,
            u"Қазақша Уикипедия"_s, u"biography"_s, u"Өмірбаян · Энциклопедия"_s, profile.biographySummary},
        AuthorWebMaterial {profile.name + u": шығармалары, өмірбаяны және зерттеу мақалалар"_s,
            u"https://adebiportal.kz/kz/search?q=Абай"_s, u"Әдебиет порталы"_s, u"research"_s, u"Әдеби зерттеулер"_s,
            u"«Әдебиет порталындағы» Абай шығармашылығына арналған зерттеулер."_s},
        AuthorWebMaterial {profile.name + u" туралы танымдық мақалалар мен эсселер"_s,
            u"https://abai.kz/search?q=Абай"_s, u"Abai.kz ақпараттық порталы"_s, u"essay"_s, u"Эссе және таным"_s,
            std::nullopt}};
    profile.relatedAuthors = {AuthorCircleItem {u"Шәкәрім Құдайбердіұлы"_s, u"ШҚ"_s}};
    return profile;
}

QList<UploadedMediaItem> fixtureMedia()
{
    return {UploadedMediaItem {.id = u"m1"_s, .mediaType = u"audio"_s, .title = u"Абай әндері"_s},
        UploadedMediaItem {.id = u"m2"_s, .title = u"Абай туралы деректі фильм"_s}};
}

// Loading is the one state that waits and Failure the one that throws. Profile and MediaFailure
// both get the full fixture, which confines a media failure to the media request. The state is
// passed by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<AuthorProfileResponse> answerProfile(State state)
{
    if (state == State::Loading) {
        // The indicator stays; the gate is never destroyed, so the wait stays parked to the end of the run.
        static CompletionGate &never = *new CompletionGate;
        co_await never.wait();
    }
    // Thrown inside a coroutine, the exception is stored in the task and comes out where the task
    // is awaited, as with a request that failed, not at the call of fetchProfile.
    if (state == State::Failure)
        throw std::runtime_error("unavailable");
    co_return fixtureProfile();
}

// Throws for MediaFailure alone; any other state, Loading and Failure included, would get the list
// at once.
QCoro::Task<QList<UploadedMediaItem>> answerMedia(State state)
{
    if (state == State::MediaFailure)
        throw std::runtime_error("media failed");
    co_return fixtureMedia();
}

// A task that is already finished when it is returned, so code that awaits an opened book, article
// or medium goes on at once.
QCoro::Task<> openNothing()
{
    co_return;
}

} // namespace

QWidget *screen(State state, const QString &tab)
{
    // Shared by the pages made here and alive to the end of the run, so it outlives them.
    static SystemClock clock;
    AuthorProfileSources sources;
    // Both callbacks ignore what is asked for: another name, other books or a forced refresh give
    // the same answer. They hold the state by copy, because they can run after this function has
    // returned.
    sources.fetchProfile = [state](QString, QList<BookModel>, bool) { return answerProfile(state); };
    sources.fetchMedia = [state](AuthorProfileResponse) { return answerMedia(state); };
    AuthorProfileScreenDependencies dependencies {clock, std::move(sources),
        [](QWidget *, BookModel) { return openNothing(); }, [](QWidget *, ArticleModel) { return openNothing(); },
        [](QWidget *, UploadedMediaItem, std::optional<QString>, QString) { return openNothing(); },
        [](const QUrl &) { return false; },
        [](std::optional<QString>, QList<BookModel>) {
            // Shows filled circles in whatever state the profile is, even while it loads or has
            // failed, and is made without a parent.
            return galleryAuthors::section(galleryAuthors::State::Circles, nullptr);
        }};
    // The name, the heading text and one book are handed over at opening, so the page has them
    // before an answer arrives.
    auto *page = new AuthorProfileScreen(std::move(dependencies),
        AuthorProfileOpening {u"Абай Құнанбайұлы"_s, std::nullopt, u"Қазақ әдебиеті"_s,
            {BookModel {.id = u"qara-soz"_s, .title = u"Қара сөздер"_s, .author = u"Абай Құнанбайұлы"_s}}});
    // Here the caller's tab is ignored: the failed request is the one for media, so the media tab
    // has to be open for it to be seen.
    if (state == State::MediaFailure)
        page->controller().selectTab(u"media"_s);
    else
        page->controller().selectTab(tab);
    return page;
}

} // namespace galleryAuthorProfile
