/*
 * Opens the application's screens over a given widget and lets the caller wait until they are
 * left. A typical method finds the navigator for the context widget, gives up quietly when there
 * is none, has a page made, pushes it and awaits its result. show() serves the simple pages, whose
 * script texts are refreshed before the push. Pages with a start() or open() step are pushed
 * first, started next and only then awaited, which relies on QCoro tasks running at once up to
 * their first suspension. Support screens also need the support context; without it a placeholder
 * page is shown.
 */
#include "app/shell/navigator_destinations.h"

#include "app/controllers/settings_controller.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/screens/account/legal_document_screen.h"
#include "app/screens/account/login_screen.h"
#include "app/screens/account/register_screen.h"
#include "app/screens/articles/article_editor_leaving.h"
#include "app/screens/articles/article_editor_screen.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/screens/articles/special_articles_screen.h"
#include "app/screens/authors/author_profile_screen.h"
#include "app/screens/books/book_downloading_animation_screen.h"
#include "app/screens/bookshelf/bookshelf_screen.h"
#include "app/screens/courses/course_detail_screen.h"
#include "app/screens/courses/lesson_player_screen.h"
#include "app/screens/courses/my_courses_screen.h"
#include "app/screens/home/home_search_screen.h"
#include "app/screens/media/audio_watch_screen.h"
#include "app/screens/media/media_catalog_navigation.h"
#include "app/screens/media/media_hub_screen.h"
#include "app/screens/media/video_watch_screen.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/screens/secretary/ai_secretary_screen.h"
#include "app/screens/support/admin_support_inbox_screen.h"
#include "app/screens/support/support_chat_screen.h"
#include "app/services/support/support_notification_service.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/account_pages.h"
#include "app/shell/pages/articles_pages.h"
#include "app/shell/pages/authors_pages.h"
#include "app/shell/pages/books_pages.h"
#include "app/shell/pages/bookshelf_pages.h"
#include "app/shell/pages/courses_pages.h"
#include "app/shell/pages/home_pages.h"
#include "app/shell/pages/media_pages.h"
#include "app/shell/pages/reader_pages.h"
#include "app/shell/pages/secretary_pages.h"
#include "app/shell/pages/support_pages.h"
#include "app/shell/pages/video_dub_pages.h"
#include "app/storage/storage_paths.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pending_screen_page.h"
#include "app/widgets/settings/settings_dialog.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"

using namespace Qt::StringLiterals;

std::unique_ptr<Destinations> Destinations::on(QWidget *page, Clock &clock, std::optional<SupportScreenContext> support)
{
    return std::make_unique<NavigatorDestinations>(page, clock, std::move(support));
}

// The services are those of the owner current at construction, so an object of this class has to
// be made while that owner is up. The support context may be empty, and then the support methods
// show a placeholder.
NavigatorDestinations::NavigatorDestinations(
    QWidget *context, Clock &clock, std::optional<SupportScreenContext> support)
    : m_services(AppServices::current())
    , m_context(context)
    , m_clock(clock)
    , m_support(std::move(support))
{
}

// Null when the context is null or no navigator is found for it. The lookup is made anew each
// time, so callers check the result instead of keeping it across a wait.
Navigator *NavigatorDestinations::navigator() const
{
    return m_context ? Navigator::of(m_context) : nullptr;
}

QCoro::Task<QVariant> NavigatorDestinations::show(Navigator &navigator, QWidget *page)
{
    // The refresh comes before the push so that the page's script texts are up to date by the time
    // it appears.
    ScriptTexts::refresh(page);
    QCoro::Task<QVariant> pushing = navigator.pushForResult(page);
    co_return co_await std::move(pushing);
}

QCoro::Task<> NavigatorDestinations::openBookReader(BookModel book)
{
    if (!m_context)
        co_return;
    // What the rest needs is copied out of the object before the first await. After it only locals
    // are used, and the QPointer turns null if the widget is deleted while the dependencies are
    // being prepared.
    QPointer<QWidget> context = m_context;
    Clock &clock = m_clock;
    QCoro::Task<WordViewerState::Dependencies> preparing = readerPages::wordViewerDependencies(m_services, clock);
    WordViewerState::Dependencies dependencies = co_await std::move(preparing);
    Navigator *on = context ? Navigator::of(context) : nullptr;
    if (!on)
        co_return; // closed meanwhile
    QCoro::Task<QVariant> reading
        = on->pushForResult(readerPages::makeWordViewer(clock, std::move(book), std::move(dependencies)));
    co_await std::move(reading);
}

QCoro::Task<> NavigatorDestinations::openBookDownload(BookModel book)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QPointer<QWidget> opener = m_context;
    // The slot is shared by the signal handler and this coroutine, so it lives as long as either
    // of them needs it. It stays empty unless the page asks for the reader.
    auto ready = std::make_shared<std::optional<BookModel>>();
    BookDownloadingAnimationScreen *page = bookPages::makeBookDownload(m_services, m_clock, std::move(book));
    QObject::connect(page, &BookDownloadingAnimationScreen::readerRequested, page,
        [ready](const BookModel &downloaded) { *ready = downloaded; });
    // The push is awaited first and the slot read after, so the decision about the reader falls
    // once the download page has been left.
    QCoro::Task<QVariant> pushing = on->pushForResult(page);
    co_await std::move(pushing);
    if (!opener || !*ready)
        co_return; // closed through "Артқа", or the opener is gone
    // The reader takes the page's place: going back from it returns to the screen that opened the download.
    NavigatorDestinations fromOpener(opener, m_clock);
    // fromOpener is a local of this coroutine and stays alive until the reader is closed, as the
    // awaited task runs on it.
    QCoro::Task<> reading = fromOpener.openBookReader(**ready);
    co_await std::move(reading);
}

QCoro::Task<> NavigatorDestinations::openSupportInbox()
{
    if (!m_context)
        co_return;
    // Without a support context there is nothing to build the inbox from, so a placeholder named
    // after the screen is shown, and the caller waits for that in the same way.
    if (!m_support) {
        QCoro::Task<> pending = openPending(u"AdminSupportInboxScreen"_s);
        co_await std::move(pending);
        co_return;
    }
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, supportPages::makeInbox(*m_support));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openSupportChat(std::optional<QString> ownerId)
{
    QCoro::Task<> opening = showSupportChat(std::move(ownerId), std::nullopt);
    co_await std::move(opening);
}

QCoro::Task<> NavigatorDestinations::openSupportThread(QString ownerId, std::optional<QString> displayName)
{
    QCoro::Task<> opening = showSupportChat(std::move(ownerId), std::move(displayName));
    co_await std::move(opening);
}

QCoro::Task<> NavigatorDestinations::showSupportChat(std::optional<QString> ownerId, std::optional<QString> displayName)
{
    if (!m_context)
        co_return;
    if (!m_support) {
        QCoro::Task<> pending = openPending(u"SupportChatScreen"_s);
        co_await std::move(pending);
        co_return;
    }
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown
        = show(*on, supportPages::makeChat(*m_support, std::move(ownerId), std::move(displayName)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openSupport(std::optional<QString> ownerId)
{
    if (!m_context)
        co_return;
    // The user is unknown when the support context, its notification service or the bound user is
    // missing. An unknown user counts as no administrator below and so goes the way of the chat.
    const std::optional<UserModel> user
        = m_support && m_support->notifications ? m_support->notifications->boundUser() : std::nullopt;
    const bool admin = user && user->isAdmin();
    if (admin && !ownerId) {
        QCoro::Task<> inbox = openSupportInbox();
        co_await std::move(inbox);
        co_return;
    }
    // An administrator without an owner id has gone to the inbox above. With the id u1 an
    // administrator gets the chat of u1, while for anyone else u1 is replaced by nullopt, so the
    // id counts for administrators only.
    QCoro::Task<> chat = openSupportChat(admin ? std::move(ownerId) : std::nullopt);
    co_await std::move(chat);
}

QCoro::Task<> NavigatorDestinations::openArticleEditor()
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    ArticleEditorScreen *page = articlePages::makeArticleEditor(m_services, m_clock);
    QPointer<ArticleEditorScreen> guarded = page;
    // Guard and unsaved work are set before the push, so they are in place from the page's first
    // moment on the navigator. The guard holds a QPointer and answers yes once the page is gone,
    // so a deleted page cannot block the way back.
    on->setPopGuard(page, [guarded] { return !guarded || guarded->leaving().allowsBack(); });
    on->setUnsavedWork(page, Navigator::unsavedWorkOf(page));
    // The task starts at once, so the push is under way before the refresh and start() run. The
    // await has to be last: placed before start(), it would hold back the start until the page had
    // been closed.
    QCoro::Task<QVariant> showing = on->pushForResult(page);
    ScriptTexts::refresh(page);
    page->start();
    co_await std::move(showing);
}

QCoro::Task<> NavigatorDestinations::openBookshelf(BookshelfOpening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, bookshelfPages::makeBookshelf(m_services, m_clock, std::move(opening)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openArticle(ArticleModel article)
{
    // Only one field of the opening is filled: the article itself here, its id in openArticleById.
    // showArticleReader passes the opening on without looking at which one it is.
    QCoro::Task<> reading = showArticleReader({.article = std::move(article)});
    co_await std::move(reading);
}

QCoro::Task<> NavigatorDestinations::openArticleById(QString articleId)
{
    QCoro::Task<> reading = showArticleReader({.articleId = std::move(articleId)});
    co_await std::move(reading);
}

QCoro::Task<> NavigatorDestinations::showArticleReader(ArticleReaderState::Opening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    // The openers below are handed to the page and may run later, so they capture the clock's
    // address and not this object; the clock has to outlive the readers.
    Clock *clock = &m_clock;
    // A related article opens in a new reader over this one; the author chip leads to the author's page.
    ArticleReaderLinks::OpenArticle openRelated = [clock](QWidget *over, ArticleModel article) {
        return Destinations::openFrom(over, *clock,
            [article = std::move(article)](Destinations &destinations) { return destinations.openArticle(article); });
    };
    ArticleReaderScreen::AuthorOpener openAuthor = [clock](QWidget *page, QString authorName) {
        return Destinations::openFrom(page, *clock, [authorName = std::move(authorName)](Destinations &destinations) {
            return destinations.openAuthorProfile(authorName);
        });
    };
    ArticleReaderScreen *page = articlePages::makeArticleReader(
        m_services, m_clock, std::move(opening), std::move(openRelated), std::move(openAuthor));
    QPointer<ArticleReaderScreen> guarded = page;
    on->setPopGuard(page, [guarded] { return !guarded || guarded->allowsBack(); });
    on->setUnsavedWork(page, Navigator::unsavedWorkOf(page));
    QCoro::Task<QVariant> showing = on->pushForResult(page);
    ScriptTexts::refresh(page);
    page->start();
    co_await std::move(showing);
}

QCoro::Task<> NavigatorDestinations::openSpecialArticles(QString family, QList<ArticleModel> initialArticles)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    Clock *clock = &m_clock;
    // The opener works from the widget it is given at the call, so the article opens over that one
    // and not necessarily over the widget this object was made for.
    SpecialArticlesScreen::ArticleOpener openArticle = [clock](QWidget *context, ArticleModel article) {
        return Destinations::openFrom(context, *clock,
            [article = std::move(article)](Destinations &destinations) { return destinations.openArticle(article); });
    };
    SpecialArticlesScreen *page = articlePages::makeSpecialArticles(
        m_services, std::move(initialArticles), std::move(family), std::move(openArticle));
    // Push, refresh, start, await: the order the article editor uses, for the same reason.
    QCoro::Task<QVariant> showing = on->pushForResult(page);
    ScriptTexts::refresh(page);
    page->start();
    co_await std::move(showing);
}

QCoro::Task<> NavigatorDestinations::openAuthorProfile(QString authorName)
{
    QCoro::Task<> opened = openAuthorProfileWith(AuthorProfileOpening {std::move(authorName)});
    co_await std::move(opened);
}

QCoro::Task<> NavigatorDestinations::openAuthorProfileWith(AuthorProfileOpening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, authorPages::makeAuthorProfile(m_services, m_clock, std::move(opening)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openCourse(Course course, bool isAudio)
{
    // An audio course shows its page; any other goes straight into its first playable lesson.
    QCoro::Task<> opening = MediaCatalogNavigation::openCourse(*this, std::move(course), isAudio);
    co_await std::move(opening);
}

QCoro::Task<> NavigatorDestinations::openMyCourses()
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, coursePages::makeMyCourses(m_services, m_clock));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openCourseDetail(QString courseId, std::optional<Course> course)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown
        = show(*on, coursePages::makeCourseDetail(m_services, m_clock, std::move(courseId), std::move(course)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openLessonPlayer(LessonPlayerOpening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, coursePages::makeLessonPlayer(m_services, m_clock, std::move(opening)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openUpload(
    UploadedMediaItem upload, std::optional<QString> countryCode, QString label)
{
    if (!m_context)
        co_return;
    // The context widget is passed and not a navigator, so finding where to open is left to
    // MediaCatalogNavigation; only the presence of the widget is checked here.
    QCoro::Task<> opening = MediaCatalogNavigation::openUpload(
        m_context, m_clock, std::move(upload), std::move(countryCode), std::move(label));
    co_await std::move(opening);
}

QCoro::Task<> NavigatorDestinations::openMediaItem(
    UploadedMediaItem item, std::optional<QString> countryCode, QString label)
{
    QCoro::Task<> opening = openUpload(std::move(item), std::move(countryCode), std::move(label));
    co_await std::move(opening);
}

QCoro::Task<> NavigatorDestinations::openAudioWatch(AudioWatchOpening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, mediaPages::makeAudioWatch(m_services, m_clock, std::move(opening)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openVideoWatch(VideoWatchOpening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, mediaPages::makeVideoWatch(m_services, m_clock, std::move(opening)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openMediaHub(MediaHubOpening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    QCoro::Task<QVariant> shown = show(*on, mediaPages::makeMediaHub(m_services, m_clock, std::move(opening)));
    co_await std::move(shown);
}

QCoro::Task<> NavigatorDestinations::openUnifiedSearch(UnifiedSearchOpening opening)
{
    Navigator *on = navigator();
    if (!on)
        co_return;
    HomeSearchScreen *page = homePages::makeHomeSearch(m_services, m_clock, std::move(opening));
    // The search page is started after the push and before the wait; awaiting first would leave it
    // unstarted until it was closed.
    QCoro::Task<QVariant> showing = on->pushForResult(page);
    ScriptTexts::refresh(page);
    page->start();
    co_await std::move(showing);
}

QCoro::Task<std::optional<bool>> NavigatorDestinations::openSignIn()
{
    Navigator *on = navigator();
    if (on == nullptr)
        co_return std::nullopt;
    QCoro::Task<QVariant> pushing = on->pushForResult(accountPages::makeLogin(m_services));
    const QVariant result = co_await std::move(pushing);
    // Only a result that is truly a bool and true counts. The type test matters because QVariant's
    // toBool() would also turn the number 1 into true. A page left with false or without a result
    // gives nullopt, so this method never returns false.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        co_return true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> NavigatorDestinations::openRegistration()
{
    Navigator *navigator = m_context ? Navigator::of(m_context) : nullptr;
    if (navigator == nullptr)
        co_return std::nullopt;
    QCoro::Task<QVariant> pushing = navigator->pushForResult(accountPages::makeRegistration(m_services));
    const QVariant result = co_await std::move(pushing);
    // Unlike openSignIn, a false bool is returned as false, so the caller can tell it from a page
    // closed without a result, which gives nullopt.
    if (result.typeId() == QMetaType::Bool)
        co_return result.toBool();
    co_return std::nullopt;
}

QCoro::Task<> NavigatorDestinations::openSettings()
{
    if (!m_context)
        co_return;
    // The settings found from the context must be a SettingsController, as the dialog needs one;
    // with none found or another kind, nothing is shown.
    if (auto *settings = qobject_cast<SettingsController *>(DisplaySettings::find(m_context)))
        SettingsDialog::show(m_context, *settings);
}

QCoro::Task<> NavigatorDestinations::openLegalDocument(LegalDocumentType type)
{
    Navigator *navigator = m_context ? Navigator::of(m_context) : nullptr;
    if (navigator == nullptr)
        co_return;
    QCoro::Task<QVariant> pushing = navigator->pushForResult(accountPages::makeLegalDocument(type));
    co_await std::move(pushing);
}

QCoro::Task<> NavigatorDestinations::openPending(QString screenName)
{
    if (!m_context)
        co_return;
    Navigator *navigator = Navigator::of(m_context);
    if (!navigator)
        co_return;
    auto *page = new PendingScreenPage(std::move(screenName));
    ScriptTexts::refresh(page);
    QCoro::Task<QVariant> pushing = navigator->pushForResult(page);
    co_await std::move(pushing);
}

QCoro::Task<> NavigatorDestinations::openVideoDub()
{
    Navigator *navigator = m_context ? Navigator::of(m_context) : nullptr;
    if (!navigator)
        co_return;
    auto *page = videoDubPages::makeVideoDub(m_services, m_clock, m_context);
    QPointer<VideoDubScreen> guarded = page;
    // The controller may ask to leave after the page is gone, so the callback looks through a
    // QPointer and finds the navigator anew at each call.
    page->controller().setLeave([guarded] {
        if (Navigator *owner = guarded ? Navigator::of(guarded) : nullptr)
            owner->maybePop();
    });
    navigator->setPopGuard(page, [guarded] { return !guarded || guarded->allowsBack(); });
    ScriptTexts::refresh(page);
    QCoro::Task<QVariant> pushing = navigator->pushForResult(page);
    // The controller is opened once the push has begun and before the wait, which ends only when
    // the page is left.
    page->controller().open();
    co_await std::move(pushing);
}

QCoro::Task<> NavigatorDestinations::openAiSecretary()
{
    Navigator *navigator = m_context ? Navigator::of(m_context) : nullptr;
    if (!navigator)
        co_return;
    auto *page = secretaryPages::makeAiSecretary(m_clock);
    QPointer<AiSecretaryScreen> guarded = page;
    // The callback reaches the page through a QPointer, so a late call after the page's deletion
    // does nothing.
    page->setLeave([guarded] {
        if (guarded)
            Navigator::closePage(guarded);
    });
    // Back asks the page: refused while it works, and with unsaved text until the discard question says yes.
    navigator->setPopGuard(page, [guarded] { return !guarded || guarded->allowsBack(); });
    navigator->setUnsavedWork(page, Navigator::unsavedWorkOf(page));
    ScriptTexts::refresh(page);
    QCoro::Task<QVariant> pushing = navigator->pushForResult(page);
    co_await std::move(pushing);
}

void NavigatorDestinations::replaceWith(QWidget *page)
{
    Navigator *on = navigator();
    if (!on) {
        // The caller gives the page away whatever happens, so with no navigator to take it the
        // page is deleted here; the caller must not use it afterwards.
        delete page;
        return;
    }
    ScriptTexts::refresh(page);
    // The new page is pushed before the old one is popped, so the screen beneath is not uncovered
    // in between. The old page is then no longer the latest one, which is why pop() is told which
    // page to remove.
    on->push(page);
    on->pop(m_context);
}
