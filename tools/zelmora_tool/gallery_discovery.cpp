/*
 * Builds the home discovery view and the slow-network card from fixture books, media and articles.
 * The full view belongs to a signed-in owner and gets a store already holding today's reasons,
 * plus a daily service that reads from that store; the guest view gets an empty store and no
 * service. The book list ties the parts together, since the stored reasons use its ids and the
 * reading progress picks from it by position. Both builders return widgets without a parent, which
 * the caller takes over.
 */
#include "gallery_discovery.h"

#include "app/platform/system/system_clock.h"
#include "app/screens/home/home_discovery_view.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/storage/memory_store.h"
#include "app/widgets/home/slow_network_hint_card.h"

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace galleryDiscovery {

namespace {

BookModel book(const QString &id, const QString &title, const QString &author, const QString &categoryId)
{
    BookModel model;
    model.id = id;
    model.title = title;
    model.author = author;
    model.categoryId = categoryId;
    return model;
}

// The order matters: view() takes entries 4, 7 and 1 (k1, w1 and g2) for continue reading.
// Inserting a book earlier in the list would silently change which ones appear there.
QList<BookModel> books()
{
    return {book(u"g1"_s, u"Өзіңе сен"_s, u"Айгерім Сәрсен"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s),
        book(u"g2"_s, u"Уақытты басқару"_s, u"Нұрлан Ержанов"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s),
        book(u"g3"_s, u"Әдет күші"_s, u"Дана Қасым"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s),
        book(u"g4"_s, u"Бір қадам алға"_s, u"Айгерім Сәрсен"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s),
        book(u"k1"_s, u"Абай жолы"_s, u"Мұхтар Әуезов"_s, u"cat-proza"_s),
        book(u"k2"_s, u"Қан мен тер"_s, u"Әбдіжәміл Нұрпейісов"_s, u"cat-proza"_s),
        book(u"k3"_s, u"Көшпенділер"_s, u"Ілияс Есенберлин"_s, u"cat-proza"_s),
        book(u"w1"_s, u"Шал мен теңіз"_s, u"Эрнест Хемингуэй"_s, u"cat-alem-adebieti"_s),
        book(u"w2"_s, u"Кішкентай ханзада"_s, u"Антуан де Сент-Экзюпери"_s, u"cat-alem-adebieti"_s),
        book(u"w3"_s, u"Алхимик"_s, u"Пауло Коэльо"_s, u"cat-alem-adebieti"_s)};
}

ArticleModel article(const QString &id, const QString &title, const QString &author, const QString &family)
{
    ArticleModel model;
    model.id = id;
    model.title = title;
    // An empty author leaves the field at its default instead of storing an empty string, which
    // gives the view articles without an author.
    if (!author.isEmpty())
        model.author = author;
    model.articleType = family;
    return model;
}

// Mixes the two kinds of source a summary can be built from, a course and uploaded media, the
// latter once as video and once as audio. The titles reuse names from the fixture books.
QList<MediaBookSummary> summaries()
{
    Course course;
    course.courseId = u"c1"_s;
    course.title = u"Абай жолы: аудио кітапбаян"_s;
    course.instructorName = u"Ерлан Төлеуов"_s;
    course.description = u"аудио"_s;
    UploadedMediaItem video;
    video.id = u"u1"_s;
    video.mediaType = u"video"_s;
    video.title = u"Алхимик: видео кітапбаян"_s;
    video.topic = u"Әлем әдебиеті"_s;
    UploadedMediaItem audio;
    audio.id = u"u2"_s;
    audio.mediaType = u"audio"_s;
    audio.title = u"Уақытты басқару"_s;
    audio.topic = u"Тұлғалық даму"_s;
    return {MediaBookSummary(course), MediaBookSummary(video), MediaBookSummary(audio)};
}

// Today's reasons stored for every fixture book, so the day's pick has one without asking anybody.
std::shared_ptr<KvStore> storeWithReasons(const QDateTime &now)
{
    auto store = std::make_shared<MemoryStore>();
    QStringList pairs;
    for (const BookModel &each : books())
        pairs += u"\"%1\":\"%2\""_s.arg(each.id, u"Бүгін көңіл-күйге сай, қысқа әрі терең шығарма."_s);
    const QString record
        = u"{\"day\":\"%1\",\"reasons\":{%2}}"_s.arg(HomeDiscoverySelection::dayKey(now), pairs.join(u','));
    // The key ends in the owner id, so it must match the u1 that view() sets for the full look.
    // The write isn't awaited: the code counts on the memory store finishing it within the call.
    QCoro::Task<bool> writing = store->setString(DailyDiscoveryService::kRecordPrefix + u"books.u1"_s, record);
    Q_UNUSED(writing);
    return store;
}

} // namespace

QWidget *view(View view)
{
    static SystemClock clock;
    const bool full = view == View::Full;
    HomeDiscoveryView::Inputs inputs;
    inputs.books = books();
    inputs.categories = {};
    inputs.ownerId = full ? u"u1"_s : u"guest"_s;
    inputs.canSaveScreenshot = full;
    if (full) {
        inputs.mediaSummaries = summaries();
        // The fractions cover a book midway, one almost finished and one barely begun; 0.996 is
        // still below 1 though it rounds to 100 percent.
        inputs.continueReading
            = {{inputs.books[4], 0.42, {}}, {inputs.books[7], 0.996, {}}, {inputs.books[1], 0.08, {}}};
    } else {
        // Marks the summaries as still loading, which is a different state from a finished load
        // that found none.
        inputs.mediaSummariesLoading = true;
    }
    inputs.articles = {article(u"a1"_s, u"Кітап оқудың он пайдасы"_s, u"Сәуле Омар"_s, u"general"_s),
        article(u"a2"_s, u"Баланы оқуға қалай баулимыз?"_s, {}, u"general"_s)};
    inputs.stories = {article(u"s1"_s, u"Көктемгі жаңбыр"_s, u"Асқар Мамыт"_s, u"story"_s),
        article(u"s2"_s, u"Ауылдағы кеш"_s, {}, u"story"_s)};
    HomeDiscoveryView::Services services {std::make_shared<MemoryStore>(), nullptr, nullptr};
    HomeDiscoveryView::Actions actions;
    actions.onSaveScreenshot = [] {};
    if (full) {
        // The filled store must replace the empty one before the daily service is made, because
        // the service is given the same pointer.
        services.store = storeWithReasons(clock.nowLocal());
        // Aliasing an empty shared_ptr gives a pointer that owns nothing, so the service can hold
        // the singleton without ever deleting it.
        services.daily = std::make_shared<DailyDiscoveryService>(services.store,
            std::shared_ptr<AiAssistantService>(std::shared_ptr<void>(), &AiAssistantService::instance()));
        // Runs the task as soon as it is scheduled and hands it back, with no delay or queue
        // between.
        actions.scheduleTask = [](QString, std::function<QCoro::Task<>()> task) { return task(); };
    }
    auto *shown = new HomeDiscoveryView(clock, services, std::move(actions), std::move(inputs));
    shown->setObjectName(u"gallery-discovery-view"_s);
    return shown;
}

// The three flags follow from the hint: OfflineBundle sets none, Report sets chinaDefaultOffline
// and reportMode, and Busy adds reporting to those two. Busy is therefore the report mode with its
// request under way, not a separate mode.
QWidget *hintCard(Hint hint, bool dark)
{
    SlowNetworkHintCard::State state;
    state.displayErrorMessage = u"Кітаптарды жүктеу кезінде қате пайда болды"_s;
    state.chinaDefaultOffline = hint != Hint::OfflineBundle;
    state.reportMode = hint != Hint::OfflineBundle;
    state.reporting = hint == Hint::Busy;
    return new SlowNetworkHintCard(state, {}, dark);
}

} // namespace galleryDiscovery
