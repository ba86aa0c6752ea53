/*
 * Builds the article screens, dialogs and widgets from fixture data and returns them ready to be
 * placed in a picture. The screens get their data through source functions whose coroutines answer
 * at once, wait for a day or throw, which is how a chosen state is reached. Services and colours
 * are set before a screen starts; settle() then runs workers and the event loop until the loads
 * have landed, and steps that need loaded content follow it. Thumbnails come from one shared
 * Fixtures object, where an article's id decides whether a picture is found in the cache, among
 * the assets or not at all.
 */
#include "gallery_articles.h"

#include "app/controllers/articles/article_editor_content.h"
#include "app/controllers/articles/article_reader_state.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_stream.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/articles/article_editor_screen.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/screens/articles/special_articles_screen.h"
#include "app/services/articles/article_reader_link_texts.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/article_content_dialog.h"
#include "app/widgets/articles/article_floating_bar.h"
#include "app/widgets/articles/article_share_sheet.h"
#include "app/widgets/articles/article_thumbnail.h"
#include "app/widgets/articles/article_thumbnail_placeholder.h"
#include "app/widgets/articles/book_picker_dialog.h"
#include "app/widgets/articles/related_articles_section.h"
#include "gallery_media.h"
#include "offline_media.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

// A landscape-like picture: a sky, a sun and two hills, in the given colours.
QImage fixturePicture(QColor sky, QColor hill)
{
    // All coordinates below are absolute and fit this 320 by 180 size, so the picture can't be
    // resized by changing this line alone.
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 180);
    gradient.setColorAt(0, sky.lighter(130));
    gradient.setColorAt(1, sky);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xD5, 0x4F));
    painter.drawEllipse(QPointF(235, 55), 26, 26);
    painter.setBrush(hill.lighter(120));
    // The centre lies below the bottom edge at 180, so just the top of the ellipse shows as a
    // hill: it peaks at 210 - 90 = 120. The second hill peaks at 220 - 95 = 125.
    painter.drawEllipse(QPointF(70, 210), 170, 90);
    painter.setBrush(hill);
    painter.drawEllipse(QPointF(260, 220), 190, 95);
    return image;
}

// Holds one picture for each way of finding one: a file in the thumbnail cache and a file among
// the shipped assets. The loader is built on the network and clock members, so those must stay
// declared before it to be made first and destroyed last.
struct Fixtures {
    QTemporaryDir support;
    QTemporaryDir assets;
    SystemClock clock;
    offlineMedia::OfflineClient network;
    std::unique_ptr<ArticleThumbnailCacheService> cache;
    std::unique_ptr<PictureSourceLoader> loader;

    Fixtures()
    {
        QDir().mkpath(support.filePath(u"article_thumbnails"_s));
        // The file is named after the article id "gallery-cached", which is how fixture articles
        // with that id get this picture. The format is spelled out because QImage can't tell it
        // from the .img suffix.
        fixturePicture(QColor(0x4A, 0x90, 0xD9), QColor(0x3C, 0x8D, 0x4F))
            .save(support.filePath(u"article_thumbnails/gallery-cached.img"_s), "PNG");
        QDir().mkpath(assets.filePath(u"assets/offline/images/articles"_s));
        fixturePicture(QColor(0xE0, 0x8E, 0x5A), QColor(0x8E, 0x5A, 0x3C))
            .save(assets.filePath(u"assets/offline/images/articles/gallery-shipped.png"_s), "PNG");
        // The lambda gets its own copy of the path and so does not depend on this object.
        const QString supportPath = support.path();
        // The cache takes ownership of its client, so it gets an offline one of its own instead of
        // sharing the network member. Only files already on disk can serve as its pictures.
        cache = std::make_unique<ArticleThumbnailCacheService>(
            ArticleThumbnailCacheService::Context {
                RoutingHttpClient::Context::process(), nullptr, [supportPath] { return supportPath; }},
            RoutingHttpClient::create(
                RoutingHttpClient::Context::process(), std::make_unique<offlineMedia::OfflineClient>()));
        const QString assetPath = assets.path();
        // Turns an asset key into a file under the temporary folder. The key
        // "assets/offline/images/articles/gallery-shipped.png" gives a path; a key with no file
        // gives an empty string, which stands for "no such asset".
        loader = std::make_unique<PictureSourceLoader>(network, clock, [assetPath](const QString &key) {
            const QString file = assetPath + u'/' + key;
            return QFileInfo::exists(file) ? file : QString();
        });
    }
};

// Built on first use and shared by the widgets with pictures, so the files are written once per
// run.
Fixtures &fixtures()
{
    static auto *made = new Fixtures; // the pictures stay while the gallery draws
    return *made;
}

// Nothing is awaited, so the task is already finished when the call returns. The value is taken by
// copy and lives in the coroutine itself.
template<typename T>
QCoro::Task<T> fixtureAnswer(T value)
{
    co_return value;
}

// A load the picture catches while it waits: it ends long after the gallery has drawn it.
template<typename T>
QCoro::Task<T> heldAnswer(T value)
{
    // Static because the waiting coroutine still needs the clock after the caller has returned.
    static SystemClock clock;
    QCoro::Task<> waiting = clock.delay(std::chrono::hours(24));
    co_await std::move(waiting);
    co_return value;
}

// The counterpart of fixtureAnswer for sources that return nothing; what they are given is
// dropped.
QCoro::Task<> fixtureDone()
{
    co_return;
}

QCoro::Task<std::optional<ArticleModel>> fixtureFailure()
{
    // The co_return after the throw is never reached, but it makes this function a coroutine. The
    // error is therefore kept in the task and appears where the task is awaited, not where the
    // function is called.
    throw std::runtime_error("Failed to fetch article: 503");
    co_return std::nullopt;
}

// Puts the picture inside the article's own JSON, so the image segment needs neither a file nor a
// request.
QString pictureDataUrl()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    fixturePicture(QColor(0x4A, 0x90, 0xD9), QColor(0x3C, 0x8D, 0x4F)).save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}

// SummaryLiveBar gets an article with a summary and a single image segment. The other states share
// one article of four segments, numbered 0 to 3 in list order; reader() refers to positions 2 and
// 3, so keep at least four.
ArticleModel readerArticle(galleryArticles::Reader state)
{
    if (state == galleryArticles::Reader::SummaryLiveBar) {
        // A braced list becomes a JSON object when each element is a pair that starts with a
        // string, and an array otherwise. The depth of the braces thus makes "segments" an array
        // holding one object, even with a single segment.
        const ordered_json content {
            {"segments", {{{"type", "image"}, {"index", 0}, {"url", pictureDataUrl().toStdString()}}}}};
        return ArticleModel {.id = u"gallery-steppe"_s,
            .title = u"Дала суреті"_s,
            .summary = u"Жазғы даланың бір сәті: көк аспан, жасыл төбелер және күн."_s,
            .contentJson = QString::fromStdString(content.dump())};
    }
    // In both editing states segment 1 also carries an edited text with markup and its editor's
    // id, next to the original text.
    const bool editing = state == galleryArticles::Reader::Editing || state == galleryArticles::Reader::EditingActions;
    const ordered_json content {{"segments",
        {{{"type", "paragraph"}, {"index", 0}, {"text", "Абай мұрасы бүгін"}},
            editing ? ordered_json {{"type", "heading"}, {"index", 1}, {"text", "Ақынның сөзі"},
                {"edited_text", "Ақынның [b]сөзі[/b] мен әні"}, {"edited_by", "gallery-admin"}}
                    : ordered_json {{"type", "heading"}, {"index", 1}, {"text", "Ақынның сөзі"}},
            {{"type", "paragraph"}, {"index", 2},
                {"text",
                    "Абай Құнанбайұлының қара сөздері мен өлеңдері бүгінгі оқырманға да ой салады. Ақын "
                    "білімге, еңбекке және адамгершілікке шақырады."}},
            {{"type", "paragraph"}, {"index", 3},
                {"text", "Оның шығармалары мектепте оқытылады, әндері күні бүгінге дейін айтылады."}}}}};
    return ArticleModel {.id = u"gallery-abai"_s,
        .title = u"Абай мұрасы бүгін"_s,
        .summary = u"Ақын шығармаларының бүгінгі оқырманға берер сабағы."_s,
        .author = u"Сәуле Нұрова"_s,
        .contentJson = QString::fromStdString(content.dump())};
}

// The bar's controls as the like, save and share feature will fill them.
class GalleryReaderActions : public ArticleReaderActions {
public:
    // Just the answers about what is possible are overridden; what a press does is left to the
    // base class.
    bool canLike() const override { return true; }
    bool canSave() const override { return true; }
    bool canShare() const override { return true; }
};

// Describes one opening of the reader. By default the cache and the snapshot have nothing and the
// fetch delivers the article at once; a state changes just the sources it needs. Lambdas capture
// copies because the screen calls them after this function has returned.
ArticleReaderState::Sources readerSources(galleryArticles::Reader state)
{
    const ArticleModel article = readerArticle(state);
    const bool failed = state == galleryArticles::Reader::Failed;
    const bool loading = state == galleryArticles::Reader::Loading;
    const bool liveBar = state == galleryArticles::Reader::SummaryLiveBar;
    ArticleReaderState::Sources sources;
    // Loading holds back this lookup alone; fetchArticle would still answer at once if it were
    // asked.
    sources.loadCachedArticle = [loading](QString) {
        return loading ? heldAnswer(std::optional<ArticleModel>()) : fixtureAnswer(std::optional<ArticleModel>());
    };
    sources.fetchArticle = [article, failed](QString) {
        // For Failed, the cached and snapshot lookups are empty too, so no other source here can
        // stand in for the article.
        return failed ? fixtureFailure() : fixtureAnswer(std::optional<ArticleModel>(article));
    };
    sources.fetchFirstPage = [](int) { return fixtureAnswer(QList<ArticleModel>()); };
    // The user is an admin whose id is the one written as the editor of segment 1. In the other
    // states this source stays unset.
    if (state == galleryArticles::Reader::Editing || state == galleryArticles::Reader::EditingActions) {
        const UserModel admin = UserModel::fromJson(ordered_json {{"id", "gallery-admin"}, {"role", "admin"}});
        sources.currentUser = [admin] { return fixtureAnswer(std::optional<UserModel>(admin)); };
    }
    sources.findSnapshotArticle = [](QString) { return fixtureAnswer(std::optional<ArticleModel>()); };
    sources.cacheArticle = [](ArticleModel) { return fixtureDone(); };
    sources.recordRead = [](QString) { return fixtureDone(); };
    sources.trackOpen = [](ArticleModel, QString) { return fixtureDone(); };
    // The muted bar waits for flags that never come.
    sources.readActionFlags = [liveBar](QString) {
        return liveBar ? fixtureAnswer(std::pair {true, false}) : heldAnswer(std::pair {false, false});
    };
    return sources;
}

// Alternates between the two because a worker's result arrives through the event loop, and
// handling it may start more work. The number of rounds is fixed, so the call returns even while a
// held answer is still waiting; it does not wait for such timers. It runs events, so call it once
// the widget is fully set up.
void settle()
{
    for (int round = 0; round < 20; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Six stories, newest first. The first two ids match the fixture pictures and the rest have none.
// The set also covers an empty summary (grid-4) and two special stories (the first and third).
QList<ArticleModel> gridStories()
{
    // The day is padded to two digits, which an ISO date needs: 9 becomes 2025-03-09T09:00:00Z.
    const auto story = [](const char *id, const QString &title, const QString &summary, int day, bool special) {
        return ArticleModel {.id = QString::fromLatin1(id),
            .title = title,
            .summary = summary,
            .articleType = u"story"_s,
            .isSpecial = special,
            .publishedAt = QStringLiteral("2025-03-%1T09:00:00Z").arg(day, 2, 10, QLatin1Char('0'))};
    };
    return {story("gallery-cached", u"Көктемгі дала"_s, u"Ауылдағы алғашқы көктем күні туралы әңгіме."_s, 20, true),
        story("gallery-shipped", u"Күзгі жол"_s, u"Жолаушының ұзақ сапары."_s, 18, false),
        story("grid-3", u"Атамның домбырасы"_s, u"Бір аспаптың үш ұрпаққа жеткен тарихы."_s, 17, true),
        story("grid-4", u"Қар астындағы бәйшешек"_s, QString(), 15, false),
        story("grid-5", u"Түнгі жұлдыздар"_s, u"Бала мен жұлдыздар туралы қысқа әңгіме."_s, 12, false),
        story("grid-6", u"Соңғы хат"_s, u"Майданнан келген хат."_s, 9, false)};
}

// Answers every picture request with the fixture landscape: the editor's thumbnail preview loads by address.
class FixturePictureClient final : public HttpClient {
public:
    // The request is not looked at: any address gets status 200 and the same PNG, which is drawn
    // again for each call.
    QCoro::Task<HttpResponse> send(HttpRequest) override
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        fixturePicture(QColor(0xE0, 0x8E, 0x5A), QColor(0x8E, 0x5A, 0x3C)).save(&buffer, "PNG");
        HttpResponse response;
        response.status = 200;
        response.headers.set("Content-Type", "image/png");
        response.body = png;
        co_return response;
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest) override
    {
        // Streams are refused with a network error. As the function is a coroutine, the error
        // reaches whoever awaits the task.
        throw HttpError(HttpError::Kind::Network, u"the tool is offline"_s);
        co_return std::unique_ptr<HttpStream> {};
    }
};

// The list goes through the editor's own choice of candidates, so it may come back shorter than it
// went in. The editor() fixture takes its first entry, so it must not be empty.
QList<BookModel> editorBooks()
{
    const auto book = [](const char *id, const QString &title, const QString &author) {
        BookModel model {.id = QString::fromLatin1(id), .title = title};
        model.author = author;
        return model;
    };
    // The one book whose text contains the word that editorBookPicker types into the search.
    BookModel history = book("gallery-history", u"Қазақ хандығының тарихы"_s, u"Ғалымдар тобы"_s);
    history.description = u"Хандықтың құрылуынан бастап тарихы"_s;
    return ArticleEditorContent::bookCardCandidates({book("gallery-abai", u"Абай жолы"_s, u"Мұхтар Әуезов"_s),
        book("gallery-nomads", u"Көшпенділер"_s, u"Ілияс Есенберлин"_s), history,
        book("gallery-tales", u"Ертегілер жинағы"_s, QString())});
}

} // namespace

namespace galleryArticles {

// Media services and reading colours are set before the state is filled, so the preview has them
// when it draws. States other than Preview and ParseError show the editor just as it opens.
QWidget *editor(Editor state, QWidget *page)
{
    static SystemClock clock;
    ArticleEditorState::Services services;
    // The token lookup answers with no token, so the editor works without a signed-in session.
    services.getAuthToken = [] { return fixtureAnswer(std::optional<QString>()); };
    services.primaryBaseUrl = u"https://api.zelmora.kz"_s;
    ArticleEditorState::Ui ui;
    ui.notify = [](QString, ArticleEditorState::MessageLength) {};
    auto *screen = new ArticleEditorScreen(clock, std::move(services), std::move(ui), page);
    // The loader is given the client and the clock, so both come before it; statics are destroyed
    // in reverse order and the loader goes first. They are shared by all editors made in this run.
    static FixturePictureClient pictureClient;
    static PictureSourceLoader pictures(pictureClient, clock);
    static offlineMedia::FileCovers covers;
    // Covers are looked up by book id and outlive the call, so the file is drawn and written just
    // the first time. The id is that of the book whose card Preview inserts.
    if (covers.files.isEmpty()) {
        const QString file = fixtures().support.filePath(u"gallery-abai-cover.png"_s);
        offlineMedia::cover(QColor(0x2F, 0x65, 0x4B), QColor(0x1B, 0x3A, 0x2B), u"Абай жолы"_s).save(file, "PNG");
        covers.files.insert(u"gallery-abai"_s, file);
    }
    screen->setMediaServices({.pictures = &pictures, .covers = &covers, .clock = &clock});
    // A page without display settings gives null here and gets the light colours.
    const DisplaySettings *look = DisplaySettings::find(page);
    screen->setReadingSettings(galleryMedia::readingSettings(look && look->isDarkMode()));
    ArticleEditorState &editorState = screen->state();
    if (state == Editor::Preview) {
        editorState.setTitle(u"Дала әуендері"_s);
        // A relative path, which needs the base address set above; the fixture client answers
        // whatever address comes of it.
        editorState.setThumbnailUrl(u"/uploads/gallery-thumbnail.jpg"_s);
        editorState.setContentText(u"[!LEAD] Қазақ күйлері — дала тарихының үні.\n[!P] Күй — сөзсіз әңгіме.\n"
                                   "[!P] Әр күйдің өз аңызы бар: оны орындаушы тыңдаушыға алдымен айтып береді."_s);
        // The preview is refreshed from the text just set, the book card is added to the JSON
        // after that, and the signal comes last so that listeners see the finished state.
        editorState.refreshPreview();
        editorState.insertBookCardIntoJson(editorBooks().first());
        emit editorState.fieldsChanged();
    } else if (state == Editor::ParseError) {
        editorState.setTitle(u"Жаңа мақала"_s);
        // The JSON breaks off inside an object, with its array still open, so parsing it has to
        // fail.
        editorState.setContentText(u"{\"segments\": [ {\"type\": \"paragraph\", "_s);
        editorState.refreshPreview();
        emit editorState.fieldsChanged();
    }
    settle();
    return screen;
}

QWidget *editorContentDialog(QWidget *page)
{
    QDialog *dialog = buildArticleContentDialog(
        page, u"[!TITLE] Дала әуендері\n[!LEAD] Қазақ күйлері — дала тарихының үні.\n[!P] Әр күйдің өз аңызы бар."_s);
    // Without the dialog's window flags it becomes an ordinary child of the page and can be drawn
    // as part of it. Changing the flags of a window hides it, so the caller has to show it again.
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
}

QWidget *editorBookPicker(QWidget *page, bool searched)
{
    auto *dialog = new BookPickerDialog(editorBooks(), ArticleEditorContent::bookMatchesQuery, page);
    dialog->setWindowFlags(Qt::Widget);
    // The text is put into the real field, so the dialog filters with the match function it was
    // given instead of receiving a shorter list.
    if (searched)
        dialog->searchField()->setText(u"тарих"_s);
    return dialog;
}

// Order matters: colours and actions are set before start(), settle() lets the loads land, and
// only then do the live percentage and the editing steps apply, since those need the segments.
QWidget *reader(Reader state, QWidget *page)
{
    // The clock and the actions are static because the returned screen goes on using them.
    static SystemClock clock;
    static GalleryReaderActions actions;
    const ArticleModel article = readerArticle(state);
    // Loading opens with an article that has an id and a title but no content, so the title is
    // known while the rest is awaited. The other states pass just the id and depend on the
    // sources.
    ArticleReaderState::Opening opening;
    if (state == Reader::Loading)
        opening.article = ArticleModel {.id = article.id, .title = article.title};
    else
        opening.articleId = article.id;
    auto *screen = new ArticleReaderScreen(clock, readerSources(state), opening, page);
    // The picture's look is no settings controller, so the body's reading colours are handed over as one gives them.
    const DisplaySettings *look = DisplaySettings::find(page);
    screen->setReadingSettings(galleryMedia::readingSettings(look && look->isDarkMode()));
    screen->state().setActions(&actions);
    screen->start();
    settle();
    if (state == Reader::SummaryLiveBar)
        screen->state().setLivePercent(42);
    if (state == Reader::Editing) {
        // Position 3 is the last paragraph of the fixture article. Opening the field may queue
        // events, hence a second settle().
        screen->startEditingSegment(3);
        settle();
    }
    // The size is checked because indexing past the end would crash if the article had not loaded.
    if (state == Reader::EditingActions && screen->state().segments().size() > 2) {
        screen->showSegmentActions(screen->state().segments()[2], 2);
        settle();
    }
    return screen;
}

QWidget *specialGrid(QWidget *page)
{
    Fixtures &f = fixtures();
    SpecialArticlesState::Sources sources;
    // Only the first page has stories. A later page, say with skip 6, comes back empty, which ends
    // the paging; otherwise the same six would be added again.
    sources.fetchArticles
        = [](int, int skip, QString) { return fixtureAnswer(skip == 0 ? gridStories() : QList<ArticleModel>()); };
    sources.readHomePreview = [] { return fixtureAnswer(HomeSnapshotData()); };
    sources.readHomeSnapshot = [] { return fixtureAnswer(HomeSnapshotData()); };
    auto *screen = new SpecialArticlesScreen(std::move(sources), {}, u"story"_s, {}, page);
    // Set before start() so that the first cards are made with the cache and loader at hand.
    screen->setPictureServices(f.cache.get(), f.loader.get());
    screen->start();
    settle();
    // Runs the same kind of rounds as settle() once more, because cards made during the first pass
    // begin their pictures late.
    waitForPictures();
    return screen;
}

// One column for each outcome: a picture from the cache, one from the assets, and an article with
// an empty id that is left with its placeholder. The pictures may still be loading on return, so
// waitForPictures() has to run before drawing.
QWidget *thumbnails(const QList<QWidget *> &captions)
{
    Fixtures &f = fixtures();
    const ArticleModel articles[] = {
        {.id = u"gallery-cached"_s, .title = u"Абай жолы"_s},
        {.id = u"gallery-shipped"_s, .title = u"Дала әуендері"_s},
        {.id = u""_s, .title = u"Суретсіз мақала"_s},
    };
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(8);
    int column = 0;
    for (const ArticleModel &article : articles) {
        auto *thumbnail = new ArticleThumbnail(article, article.getThumbnailUrlCandidates(),
            new ArticleThumbnailPlaceholder, {}, nullptr, f.cache.get(), f.loader.get());
        // About 16:9, like the fixture picture: 136 * 9 / 16 = 76.5.
        thumbnail->setFixedSize(136, 77);
        layout->addWidget(thumbnail, 0, column);
        // There may be fewer captions than pictures; the columns beyond them get none.
        if (column < captions.size())
            layout->addWidget(captions.at(column), 1, column, Qt::AlignTop);
        ++column;
    }
    return grid;
}

// Loading, cards and message are separate fields of one state, and each case fills one of them.
// The section is returned before its card pictures are in, as with thumbnails().
QWidget *relatedSection(Related state, bool dark)
{
    Fixtures &f = fixtures();
    RelatedArticlesState shown;
    switch (state) {
    case Related::Loading:
        shown.isLoading = true;
        break;
    case Related::Cards: {
        // The three cards differ on purpose: a very long title with a category and a type, a title
        // with markup and tags but no category, and an empty title with no picture to find.
        ArticleModel cached {.id = u"gallery-cached"_s,
            .title = u"Абай жолы: ақынның жастық шағы мен алғашқы өлеңдері, "
                     u"ел ішіндегі дау-дамай және ағартушылық жолы"_s};
        cached.categoryName = u"Әдебиет"_s;
        cached.articleType = u"Эссе"_s;
        ArticleModel shipped {.id = u"gallery-shipped"_s, .title = u"[B]Дала[/B] әуендері"_s};
        shipped.tags = u"музыка, дәстүр, күй"_s;
        ArticleModel bare {.id = u"gallery-bare"_s, .title = u""_s};
        bare.categoryName = u"Тарих"_s;
        shown.articles = {cached, shipped, bare};
        break;
    }
    case Related::NoneFound:
        shown.message = ArticleReaderLinkTexts::relatedNoneFound;
        break;
    case Related::LoadFailed:
        // A failed load is shown through the same message field as an empty result, so the text
        // alone tells them apart.
        shown.message = ArticleReaderLinkTexts::relatedLoadFailed;
        break;
    }
    auto *section = new RelatedArticlesSection(
        [](const ArticleModel &) {}, RelatedArticlesLook::forDarkMode(dark), nullptr, f.cache.get(), f.loader.get());
    section->setState(shown);
    return section;
}

// While exporting, sharing is switched off, so the two are never on together. Liking and saving
// stay possible in each picture.
QWidget *actionBar(int percent, bool liked, bool saved, bool exporting)
{
    auto *bar = new ArticleFloatingBar({});
    bar->setLook({.percent = double(percent),
        .muted = false,
        .liked = liked,
        .saved = saved,
        .canLike = true,
        .canSave = true,
        .canShare = !exporting,
        .exporting = exporting});
    return bar;
}

void openShareSheet(QWidget *host)
{
    ArticleShareSheet::open(host);
}

// Callers run this after placing widgets such as thumbnails(), which return while their pictures
// are still loading. It covers work on the global thread pool and ends after twenty rounds in any
// case.
void waitForPictures()
{
    // The pictures are read and decoded on workers, and a failed source gives way to the next one a turn later.
    for (int round = 0; round < 20; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace galleryArticles
