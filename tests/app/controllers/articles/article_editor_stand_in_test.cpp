#include "app/controllers/articles/article_editor_state.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/media/image_upload_service.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_editor_stand_in_test {
namespace {

// Wraps a known value in a task so that a scripted callback can stand where the editor awaits real
// work. The value is a by-value parameter, so it lives in the coroutine frame and the caller's
// temporary may go away.
template<typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

QCoro::Task<> clearTokens(TokenStore *tokens)
{
    co_await tokens->deleteToken();
    co_await tokens->deleteRefreshToken();
}

// Holds the server in a base class rather than in a fixture member because bases are built first,
// in declaration order: SessionStandIn's constructor takes settings(), which already needs the
// server's URL.
struct StandInServer {
    BackendStandIn standIn;

    ApiSettings settings() const
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url({}).toString();
        return settings;
    }
};

// The editor over the real article, upload and user services against the HTTPS stand-in; the dialogs are
// scripted.
class ArticleEditorStandIn : public testing::Test, public StandInServer, public SessionStandIn {
protected:
    // Gives each service its own client. The user service must come before the article service,
    // which is handed the raw users.get().
    ArticleEditorStandIn()
        : SessionStandIn(settings())
    {
        auto userWire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        // The pointer has to be noted before the std::move below, which leaves userWire null.
        m_wires << userWire.get();
        users = std::make_shared<UserService>(userContext(), std::move(userWire));
        auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        m_wires << wire.get();
        articles = std::make_shared<ArticleService>(
            ArticleService::Context {{api, region, deviceIds, clock}, preferences, &tokens, nullptr, nullptr},
            users.get(), std::move(wire));
        auto uploadWire = std::make_shared<QtHttpClient>(standIn.clientOptions());
        m_wires << uploadWire.get();
        uploads = std::make_shared<ImageUploadService>(uploadWire, api);
        editor = std::make_unique<ArticleEditorState>(clock, services(), ui());
    }

    // getBooks, getStoredBook and checkBookDownloaded stay unset, so tests on this fixture must
    // keep away from the book card actions.
    ArticleEditorState::Services services()
    {
        ArticleEditorState::Services s;
        s.getAuthToken = [this] { return users->getAuthToken(); };
        s.readStoredToken = [this] { return tokens.readToken(); };
        s.clearStoredSignIn = [this] { return clearTokens(&tokens); };
        s.createArticle = [this](QString title, QString content, QString thumbnail, QString token) {
            return articles->createArticle(title, content, thumbnail, token);
        };
        s.uploadImage = [this](QByteArray bytes, QString name, QString token) {
            return uploads->uploadImage(bytes, name, token);
        };
        // Ignores the path; a test makes the file unreadable by emptying fileBytes.
        s.readFile = [this](QString) { return ready(fileBytes); };
        s.primaryBaseUrl = api.primaryBaseUrl();
        return s;
    }

    ArticleEditorState::Ui ui()
    {
        ArticleEditorState::Ui u;
        u.notify = [this](QString message, ArticleEditorState::MessageLength) { messages << message; };
        u.openSignIn = [this] {
            ++signIns;
            // An answer of nullopt means the sign-in dialog closed without a result, so the editor
            // never hears of a new session.
            return ready(std::optional<bool>());
        };
        u.clipboardText = [this] { return clipboard; };
        // The second dot in the name matters: the upload test expects photo.v2.png to become
        // photo.v2.jpg, which a cut at the first dot would break.
        u.pickImageFile = [] { return ready(std::optional<QString>(u"/home/u/Суреттер/photo.v2.png"_s)); };
        u.cropThumbnail = [this](QByteArray image) {
            cropped << image;
            return ready(cropAnswer);
        };
        return u;
    }

    // Sets the title before the paste because pasting into an empty title field moves a [title]
    // tag out of the content. Leaving the thumbnail out clears the field from an earlier round.
    void fill(const QString &title, const QString &content, const QString &thumbnail = {})
    {
        editor->setTitle(title);
        editor->setThumbnailUrl(thumbnail);
        clipboard = content;
        editor->pasteFromClipboard();
    }

    // Runs a task to its end and returns its result. The probe tells runTask that a socket request
    // is still in flight; a client added to the fixture must also go into m_wires, or its requests
    // would not count as pending work.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this] {
            for (QtHttpClient *wire : m_wires) {
                if (wire->activeRequestCount() > 0)
                    return true;
            }
            return false;
        };
        return runTask(clock, std::move(task), options);
    }

    // Covers the whole test so far, so a test that posts in a loop has to compare with an earlier
    // count.
    std::vector<StandInRequest> posts() const { return standIn.requests("POST", u"/api/Articles"_s); }
    std::vector<StandInRequest> uploadsSent() const { return standIn.requests("POST", ImageUploadService::kPath); }

    // Declared ahead of articles, which is built from the raw users.get(): members are destroyed
    // in reverse order, so the fixture lets go of articles first.
    std::shared_ptr<UserService> users;
    std::shared_ptr<ArticleService> articles;
    std::shared_ptr<ImageUploadService> uploads;
    std::unique_ptr<ArticleEditorState> editor;
    QStringList messages;
    int signIns = 0;
    QString clipboard;
    QByteArray fileBytes = "picked picture";
    QList<QByteArray> cropped;
    // nullopt stands for a cancelled crop. The space after \xD8 ends the hex escape; without it
    // the following c would be read as one more hex digit.
    std::optional<QByteArray> cropAnswer = QByteArray("\xFF\xD8 cropped jpeg");

private:
    // Non-owning: the services own the clients, so these pointers hold only while the services
    // live.
    QList<QtHttpClient *> m_wires;
};

// Signs in first, so that a refusal comes from the form and not from a missing token. The rows
// cover a blank title, blank content, and JSON that parses but holds no segments.
TEST_F(ArticleEditorStandIn, RefusedContentIsNeverSent)
{
    signIn();
    const struct {
        const char *name;
        QString title;
        QString content;
        QString message;
    } rows[] = {
        // The title is looked at before the content, which here would not parse either.
        {"blankTitle", u"   "_s, u"[!"_s, u"Мақала тақырыбын енгізіңіз"_s},
        {"blankContent", u"Т"_s, u"   "_s, u"Мақала мәтінін енгізіңіз"_s},
        {"emptySegmentList", u"Т"_s, uR"({"segments": []})"_s, u"Segments бос"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        editor->setTitle(row.title);
        // Set directly instead of pasted, since pasting blank text just reports that there is
        // nothing to paste and would not put the row's text in the form.
        editor->setContentText(row.content);
        run(editor->submitArticle());
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), row.message);
        EXPECT_FALSE(editor->isSending());
    }
    EXPECT_EQ(editor->previewError(), u"Segments бос"_s);
    EXPECT_TRUE(posts().empty());
}

// Both answers come without a created article, yet a 201 with an empty body and a 204 must count
// as success.
TEST_F(ArticleEditorStandIn, MarkupIsSentAsItsSegmentsJsonAndAnEmptyThumbnailIsLeftOut)
{
    signIn();
    const struct {
        const char *name;
        int status;
        QByteArray body;
        QString thumbnail;
    } rows[] = {
        {"createdWithoutBody", 201, QByteArray(), QString()},
        {"noContent", 204, QByteArray(), u"  /uploads/t.jpg "_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("POST", u"/api/Articles"_s, StandInAnswer::json(row.body, row.status));
        // The second round starts with one post already recorded, so the check is for one more
        // than before.
        const size_t before = posts().size();
        fill(u"  Жаңа мақала "_s, u"[!LEAD] Кіріспе\n[!P] Мәтін"_s, row.thumbnail);
        run(editor->submitArticle());
        ASSERT_EQ(posts().size(), before + 1);
        const ordered_json body = ordered_json::parse(posts().back().body.toStdString());
        EXPECT_EQ(body["title"], "Жаңа мақала");
        EXPECT_EQ(body["isActive"], true);
        // contentJson is a string that itself holds JSON, hence the second parse. The two tagged
        // lines, [!LEAD] and [!P], become two segments.
        const ordered_json content = ordered_json::parse(body["contentJson"].get<std::string>());
        ASSERT_EQ(content["segments"].size(), 2u);
        // The key follows the trimmed value: an empty thumbnail leaves it out, the padded path of
        // the second row keeps it in.
        EXPECT_EQ(body.contains("thumbnailUrl"), !row.thumbnail.trimmed().isEmpty());
        // A success empties the form.
        EXPECT_EQ(messages.last(), u"Мақала жолданды"_s);
        EXPECT_TRUE(editor->title().isEmpty());
        EXPECT_TRUE(editor->thumbnailUrl().isEmpty());
        EXPECT_TRUE(editor->thumbnailPreviewUrl().isEmpty());
        EXPECT_EQ(editor->preview(), ArticleEditorState::Preview::NoContent);
        EXPECT_FALSE(editor->isSending());
    }
}

TEST_F(ArticleEditorStandIn, ARefusedTokenClearsTheSignInAndOpensSignInKeepingTheForm)
{
    signIn();
    standIn.route("POST", u"/api/Articles"_s, StandInAnswer::json("{}", 401));
    fill(u"Тақырып"_s, u"[!P] Мәтін"_s);
    run(editor->submitArticle());
    // One post means the refused submission was not sent again after the sign-in dialog closed.
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_TRUE(messages.contains(u"Сессия аяқталды. Қайта кіріңіз"_s));
    EXPECT_EQ(signIns, 1);
    // Both tokens must be gone: the refresh token left behind would keep half of the refused
    // session.
    EXPECT_FALSE(run(tokens.readToken()));
    EXPECT_FALSE(run(tokens.readRefreshToken()));
    EXPECT_EQ(editor->title(), u"Тақырып"_s);
    EXPECT_EQ(editor->contentText(), u"[!P] Мәтін"_s);
    EXPECT_FALSE(editor->isSending());
}

// The message keeps its prefix so the user knows what failed, while the host address inside the
// server's text must not show.
TEST_F(ArticleEditorStandIn, ServerTextOfAFailureReachesTheMessageMasked)
{
    signIn();
    standIn.route("POST", u"/api/Articles"_s, StandInAnswer::text("db down at http://10.1.2.3:8080/internal", 500));
    fill(u"Тақырып"_s, u"[!P] Мәтін"_s);
    run(editor->submitArticle());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(u"Мақаланы жолдау қатесі: "_s)) << messages.last().toStdString();
    EXPECT_FALSE(messages.last().contains(u"10.1.2.3"_s)) << messages.last().toStdString();
    EXPECT_EQ(editor->contentText(), u"[!P] Мәтін"_s);
}

TEST_F(ArticleEditorStandIn, CroppedThumbnailIsUploadedAsJpegIntoTheUrlField)
{
    signIn();
    standIn.route("POST", ImageUploadService::kPath, StandInAnswer::json(R"({"filePath":"/uploads/a.jpg"})"));
    run(editor->pickThumbnail());
    // The cropper gets the file's bytes as read; the upload below must carry the cropper's answer
    // instead.
    ASSERT_EQ(cropped, QList<QByteArray> {fileBytes});
    ASSERT_EQ(uploadsSent().size(), 1u);
    const QList<StandInRequest::Part> parts = uploadsSent()[0].parts;
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].fileName, u"photo.v2.jpg"_s);
    EXPECT_EQ(parts[0].content, *cropAnswer);
    EXPECT_EQ(editor->thumbnailUrl(), u"/uploads/a.jpg"_s);
    // The field keeps the server's relative path, while the preview gets it joined to the primary
    // base URL.
    EXPECT_EQ(editor->thumbnailPreviewUrl(), api.primaryBaseUrl() + u"/uploads/a.jpg"_s);
    EXPECT_EQ(messages.last(), u"Thumbnail жүктелді"_s);
    EXPECT_FALSE(editor->isUploadingThumbnail());
}

// Covers a stop at each stage: reading, cropping, an answer without filePath, and a refused token.
// Unlike a refused submission, a 401 on the upload leaves both tokens stored and opens no dialog.
TEST_F(ArticleEditorStandIn, AFailedThumbnailLeavesTheUrlFieldAndTheSignIn)
{
    signIn();
    const struct {
        const char *name;
        QByteArray file;
        std::optional<QByteArray> crop;
        std::optional<StandInAnswer> answer;
        std::optional<QString> message;
        size_t uploads;
    } rows[] = {
        {"unreadableFile", QByteArray(), QByteArray("jpeg"), std::nullopt, u"Файл оқылмады"_s, 0},
        {"cropCancelled", QByteArray("png"), std::nullopt, std::nullopt, std::nullopt, 0},
        {"answerWithoutPath", QByteArray("png"), QByteArray("jpeg"), StandInAnswer::json(R"({"ok":true})"),
            u"Thumbnail жүктеу сәтсіз"_s, 1},
        {"tokenRefused", QByteArray("png"), QByteArray("jpeg"), StandInAnswer::json("{}", 401),
            u"Авторизация қатесі. Кейінірек қайта көріңіз"_s, 1},
    };
    size_t sentBefore = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        fileBytes = row.file;
        cropAnswer = row.crop;
        if (row.answer)
            standIn.route("POST", ImageUploadService::kPath, *row.answer);
        // An old address is put in before each round, so that a failure that clears or overwrites
        // the field shows up.
        editor->setThumbnailUrl(u"https://x.kz/old.jpg"_s);
        run(editor->pickThumbnail());
        // The totals after the four rows are 0, 0, 1 and 2, which gives 0, 0, 1 and 1 new uploads.
        EXPECT_EQ(uploadsSent().size() - sentBefore, row.uploads);
        sentBefore = uploadsSent().size();
        // A cancelled crop is expected to be silent, so an empty message list is mapped to nullopt
        // to match its row.
        EXPECT_EQ(messages.isEmpty() ? std::nullopt : std::optional(messages.last()), row.message);
        EXPECT_EQ(editor->thumbnailUrl(), u"https://x.kz/old.jpg"_s);
        EXPECT_FALSE(editor->isUploadingThumbnail());
    }
    EXPECT_EQ(signIns, 0);
    EXPECT_TRUE(run(tokens.readToken()));
    EXPECT_TRUE(run(tokens.readRefreshToken()));
}

} // namespace
} // namespace article_editor_stand_in_test
