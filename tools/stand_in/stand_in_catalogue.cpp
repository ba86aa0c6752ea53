/*
 * Builds a map from request path to ready GET answer and hands it to a BackendStandIn. The
 * constructor fills the map from the offline snapshots, the kBooks table and generated quiet
 * audio; records carry addresses as written, some percent-escaped, while the map is keyed by the
 * decoded path. addSeedFolder and addVoice add or replace entries, so they have to run before
 * serve, which routes the map as it stands at that moment. serve also adds the routes that compute
 * an answer. Sign-in and profile work as a pair there: the token made by one names the account for
 * the other.
 */
#include "tools/stand_in/stand_in_catalogue.h"

#include "app/platform/files/asset_bundle.h"
#include "engine/audio/pcm16_wav_header.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_assistant.h"
#include "tools/stand_in/stand_in_book_translation.h"
#include "tools/stand_in/stand_in_courses.h"
#include "tools/stand_in/stand_in_dubbing.h"
#include "tools/stand_in/stand_in_json.h"
#include "tools/stand_in/stand_in_writing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

// One row of the book table. The three file names come last and default to null, so a row can stop
// early, or pass nullptr to skip one, and get the plain name.
struct SeedBook {
    const char *id;
    const char *title;
    const char *author;
    int category; // index into the two categories
    const char *cover; // a shipped cover drawing
    // Each book takes up to four articles from here on, so the rows step by four (0, 4, 8, 12) to
    // keep their chapters apart.
    int firstArticle; // where its chapters start among the shipped declaration's articles
    // The file names in the book's addresses as servers write them: Cyrillic letters, spaces, percent escapes (all
    // valid); none: the plain one.
    const char *coverFile = nullptr;
    const char *pictureFile = nullptr;
    const char *contentFile = nullptr;
};

const SeedBook kBooks[] = {
    {"stand-in-abai-zholy", "Жол кітабы", "Сервер редакциясы", 0, "zelmora-dala-auenderi", 0, "Жол кітабы.png"},
    {"stand-in-kok-tobe", "Көктөбе әңгімелері", "Сервер редакциясы", 0, "zelmora-auyl-angimeleri", 4,
        "%D0%9A%D3%A9%D0%BA%D1%82%D3%A9%D0%B1%D0%B5.png", "%D1%81%D1%83%D1%80%D0%B5%D1%82%201.png",
        "%D0%BC%D3%99%D1%82%D1%96%D0%BD.json"},
    {"stand-in-uakyt", "Уақыт туралы", "Сервер редакциясы", 1, "zelmora-kun-tartibi", 8, nullptr, "Сурет бір.png",
        "Уақыт туралы.json"},
    {"stand-in-kitaphana", "Кітапхана", "Сервер редакциясы", 1, "zelmora-zeyin", 12},
};

// Returns a pointer into the static table, or null for an id that is not in it; segmentsPath
// relies on the null to fall back to the plain address.
const SeedBook *seedBook(const QString &id)
{
    for (const SeedBook &book : kBooks) {
        if (id == QLatin1String(book.id))
            return &book;
    }
    return nullptr;
}

QString fileName(const char *given, const QString &plain)
{
    // Read as UTF-8 because some names hold Cyrillic letters. Percent escapes stay as written
    // here; servedAt decodes them later.
    return given ? QString::fromUtf8(given) : plain;
}

// The address a record gives for the book's file, and the path the server answers it at (its escapes decoded).
QString coverAddress(const SeedBook &book)
{
    return u"/uploads/covers/"_s + fileName(book.coverFile, QString::fromLatin1(book.id) + u".png"_s);
}

// The picture lies in the book's own folder, so the plain name "picture-1.png" can be shared by
// several books without their paths colliding.
QString pictureAddress(const SeedBook &book)
{
    return u"/uploads/"_s + QString::fromLatin1(book.id) + u"/images/"_s
        + fileName(book.pictureFile, u"picture-1.png"_s);
}

QString contentAddress(const SeedBook &book)
{
    return u"/uploads/"_s + QString::fromLatin1(book.id) + u'/' + fileName(book.contentFile, u"book_segments.json"_s);
}

// Turns a record's address into a key of m_gets: "%201.png" becomes " 1.png". An address without
// escapes comes out unchanged, so plain and raw Cyrillic ones can go through it as well.
QString servedAt(const QString &address)
{
    return QUrl::fromPercentEncoding(address.toUtf8());
}

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

// A second of quiet mono 16 kHz PCM in a WAV container: enough for the player to start and report positions.
QByteArray quietWav()
{
    // One second is 16000 samples of two bytes, so the header announces 32000 bytes and the same
    // number of zero bytes follows it. Both sizes must change together.
    constexpr quint32 kRate = 16000;
    const auto header = Pcm16WavHeader::make(kRate * 2, kRate, 1);
    return QByteArray(reinterpret_cast<const char *>(header.data()), qsizetype(header.size()))
        + QByteArray(kRate * 2, '\0');
}

} // namespace

// Songs come first, then books, since the articles and the author's profile are put together from
// what the book part has prepared. Broken snapshots do not stop it: the books then keep just their
// title heading and no articles are served.
StandInCatalogue::StandInCatalogue(const AssetBundle &assets)
{
    addSongs(assets);
    // Parsing with exceptions off gives a discarded value for broken text. That is not an object,
    // so articles becomes null and the is_array checks below skip their loops.
    const ordered_json home
        = ordered_json::parse(assets.load(u"assets/offline/home_snapshot.json"_s).toStdString(), nullptr, false);
    const ordered_json articles = home.is_object() ? home.value("articles", ordered_json::array()) : ordered_json();
    const QString updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    // The first two of the shipped categories: the back end names the shelves the offline bundle mirrors.
    const ordered_json shelf
        = ordered_json::parse(assets.load(u"assets/offline/bookshelf_snapshot.json"_s).toStdString(), nullptr, false);
    ordered_json categories = ordered_json::array();
    // Used when the bundle has fewer than two categories or one without an id, so that the books'
    // category index still leads to an id.
    std::string categoryIds[2] = {"stand-in-first", "stand-in-second"};
    for (int i = 0; i < 2; ++i) {
        const ordered_json shipped
            = shelf.is_object() && shelf.value("categories", ordered_json::array()).size() > size_t(i)
            ? shelf["categories"][size_t(i)]
            : ordered_json::object();
        categoryIds[i] = shipped.value("id", categoryIds[i]);
        categories.push_back({{"id", categoryIds[i]}, {"name", shipped.value("name", "Санат")}, {"isActive", true},
            {"displayOrder", i + 1}, {"bookCount", 2}, {"color", shipped.value("color", "#1c63b7")}});
    }

    ordered_json books = ordered_json::array();
    for (const SeedBook &seed : kBooks) {
        const QString id = QString::fromLatin1(seed.id);
        const QString cover = coverAddress(seed);
        // The same drawing is served twice, as the cover and as the picture inside the text.
        const QByteArray coverBytes
            = assets.load(u"assets/offline/images/books/"_s + QString::fromLatin1(seed.cover) + u".png"_s);
        addFile(servedAt(cover), coverBytes, "image/png");
        const QString picture = pictureAddress(seed);
        addFile(servedAt(picture), coverBytes, "image/png");

        // Chapters of the shipped declaration, a picture after the first one.
        ordered_json segments = ordered_json::array();
        // The title takes index 0, so the first chapter's segments start at 1.
        segments.push_back({{"index", 0}, {"type", "heading [!TITLE]"}, {"level", 1}, {"text", seed.title}});
        for (int chapter = 0; chapter < 4 && articles.is_array(); ++chapter) {
            const size_t at = size_t(seed.firstArticle + chapter);
            // A short declaration ends the book early: with 14 articles the book starting at 12
            // gets two chapters.
            if (at >= articles.size())
                break;
            // contentJson is a string that itself holds JSON, so it needs a parse of its own. Text
            // that does not parse to an array adds no segments.
            const ordered_json content = ordered_json::parse(articles[at].value("contentJson", "[]"), nullptr, false);
            for (const ordered_json &segment : content.is_array() ? content : ordered_json::array()) {
                ordered_json copy = segment;
                // Segments arrive numbered within their own article. Renumbering by the current
                // size keeps the index equal to the position in the whole book.
                copy["index"] = segments.size();
                segments.push_back(copy);
            }
            // Placed after the first chapter's segments, with the next free index. A book whose
            // first article is absent has left the loop before this and gets no picture.
            if (chapter == 0)
                segments.push_back({{"index", segments.size()}, {"type", "image"}, {"url", picture.toStdString()}});
        }
        // Stored under the decoded path, while the record below names the same file by
        // contentAddress with its escapes intact. Both come from the same table row, so they stay
        // in step.
        addJson(segmentsPath(id), standInJson({{"title", seed.title}, {"segments", segments}}));

        const bool narrated = id == kNarratedBookId;
        if (narrated) {
            ordered_json timeline = ordered_json::array();
            // Words start 120 apart and last 110, leaving a gap of 10 between them: word 0 runs
            // from 0 to 110 and word 7 from 840 to 950.
            for (int word = 0; word < 8; ++word)
                timeline.push_back({{"start", word * 120}, {"end", word * 120 + 110}, {"index", word}});
            addJson(u"/uploads/"_s + id + u"/timeline.json"_s, standInJson({{"timeline", timeline}}));
            // The path ends in ".mp3" but the body is a WAV, which the content type states.
            addFile(u"/uploads/"_s + id + u"/audio_book.mp3"_s, quietWav(), "audio/wav");
        }
        // Addresses go into the record undecoded, which leaves the escapes for the client to
        // handle. Books without narration get empty strings for the timeline and the audio, not
        // missing fields.
        books.push_back({{"id", seed.id}, {"title", seed.title}, {"author", seed.author},
            {"categoryId", categoryIds[seed.category]}, {"thumbnailUrl", cover.toStdString()},
            {"coverUrl", cover.toStdString()}, {"bookSegmentsPath", contentAddress(seed).toStdString()},
            {"timelineJsonPath", narrated ? (u"/uploads/"_s + id + u"/timeline.json"_s).toStdString() : ""},
            {"audioBookPath", narrated ? (u"/uploads/"_s + id + u"/audio_book.mp3"_s).toStdString() : ""},
            {"imagePaths", ordered_json::array({picture.toStdString()})}, {"isActive", true}, {"deleted", false},
            {"createdAt", updatedAt.toStdString()}, {"updatedAt", updatedAt.toStdString()},
            {"description", "Сервердегі кітап: " + std::string(seed.title) + "."}});
        // Ids and titles are appended together, so the same index names the same book in both
        // lists; serve passes the pair on to the book translation.
        m_bookIds.append(id);
        m_bookTitles.append(QString::fromUtf8(seed.title));
    }

    // The one author of the catalogue's books, with his books, as the author pages ask for him.
    ordered_json authored = ordered_json::array();
    // Copies a few fields of the finished records, so the author's list cannot disagree with the
    // book list.
    for (const ordered_json &book : books) {
        authored.push_back({{"id", book["id"]}, {"title", book["title"]}, {"author", book["author"]},
            {"description", book["description"]}, {"categoryId", book["categoryId"]},
            {"thumbnailUrl", book["thumbnailUrl"]}, {"coverUrl", book["coverUrl"]}});
    }
    // Kept apart from the profile because the author route compares the requested name with it.
    m_authorName = QString::fromUtf8(kBooks[0].author);
    m_authorProfile = standInJson({{"name", kBooks[0].author}, {"subtitle", "Жазушы"},
        {"biographySummary", "Сервердегі кітаптардың редакциясы."}, {"authoredBooks", authored}});

    ordered_json served = ordered_json::array();
    // At most three articles, fewer when the snapshot has fewer. These are the same articles that
    // supply the first book's opening chapters.
    for (size_t i = 0; i < 3 && articles.is_array() && i < articles.size(); ++i) {
        ordered_json article = articles[i];
        article["id"] = "stand-in-article-" + std::to_string(i + 1);
        article["thumbnailUrl"] = coverAddress(kBooks[0]).toStdString();
        {
            // A paragraph that links one of the catalogue's books: the article shows its card.
            ordered_json content = ordered_json::parse(article.value("contentJson", "[]"), nullptr, false);
            // Content that is not an array is left as it was, and that article goes out without
            // the link.
            if (content.is_array()) {
                content.push_back({{"type", "paragraph"}, {"index", content.size()},
                    {"text", "Осы тақырыпта: [LINK url=\"/books/stand-in-uakyt\"]Уақыт туралы[/LINK]"}});
                // Written back as a string, the form contentJson had before.
                article["contentJson"] = content.dump();
            }
        }
        served.push_back(article);
        // Same order as the served list, so an index in articleTitles matches the article's place
        // in the answer.
        m_articleTitles.append(text(article.value("title", "")));
    }

    // Books and articles are wrapped in an object with "items", while the categories go out as a
    // bare array, the same one at two paths.
    addJson(u"/api/Books"_s, standInJson({{"items", books}}));
    addJson(u"/api/BookCategory"_s, standInJson(categories));
    addJson(u"/api/Books/Category"_s, standInJson(categories));
    addJson(u"/api/Articles"_s, standInJson({{"items", served}}));
    addJson(u"/api/Slider/active"_s, "[]");

    // The media hub's catalogue: an audio book-summary course, a course that is no summary, and two uploads, a
    // video and an audio book summary.
    const ordered_json audioLesson
        = {{"contentId", "stand-in-lesson-1"}, {"title", "Абай жолы: бірінші бөлім"}, {"contentType", "audio"},
            {"contentUrl", "/uploads/media/stand-in-lesson-1.mp3"}, {"orderIndex", 1}, {"isPublished", true}};
    // The second course has no standaloneContents at all, so a reader of this list meets both the
    // filled and the absent field.
    const ordered_json courses = ordered_json::array({
        {{"courseId", "stand-in-course-1"}, {"title", "Абай жолы — кітапбаян"}, {"isPublished", true},
            {"createdAt", "2026-11-20T08:00:00Z"}, {"standaloneContents", ordered_json::array({audioLesson})}},
        {{"courseId", "stand-in-course-2"}, {"title", "Қазақ тілі негіздері"}, {"isPublished", true},
            {"createdAt", "2026-10-02T08:00:00Z"}},
    });
    addJson(u"/api/Course"_s, standInJson({{"items", courses}}));
    const ordered_json uploads = ordered_json::array({
        {{"id", "stand-in-media-1"}, {"mediaType", "video"}, {"title", "Көшпенділер: кітапбаян"},
            {"youtubeUrl", "https://www.youtube.com/watch?v=zelmoraDemo1"}, {"status", "completed"},
            {"createdAt", "2026-12-01T09:00:00Z"}},
        {{"id", "stand-in-media-2"}, {"mediaType", "audio"}, {"title", "Қан мен тер — кітап баяны"},
            {"previewUrl", kAudioUploadAddress.toStdString()}, {"status", "completed"},
            {"createdAt", "2026-12-05T09:00:00Z"}},
    });
    addJson(u"/api/media/list"_s, standInJson(uploads));
    // The address holds no percent escapes, so the key equals the previewUrl above, letter for
    // letter.
    addFile(servedAt(kAudioUploadAddress), quietWav(), "audio/wav");
}

QString StandInCatalogue::segmentsPath(const QString &bookId)
{
    const SeedBook *seed = seedBook(bookId);
    return seed ? servedAt(contentAddress(*seed)) : u"/uploads/"_s + bookId + u"/book_segments.json"_s;
}

// Looks in m_gets alone and returns a copy. Routes that serve adds by itself, such as the profile
// or the support thread, give nullopt here.
std::optional<StandInAnswer> StandInCatalogue::answerFor(const QString &path) const
{
    const auto found = m_gets.find(path);
    if (found == m_gets.end())
        return std::nullopt;
    return found->second;
}

// Files replace entries stored earlier under the same path. Those that cannot be opened are
// skipped and not counted.
int StandInCatalogue::addSeedFolder(const QString &folder)
{
    int added = 0;
    const QDir root(folder);
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QString path = u'/' + root.relativeFilePath(file);
        QFile reading(file);
        // With the slash put in front, a relative path that climbs out of the folder shows up as
        // "/../" and is left out.
        if (path.contains(u"/../"_s) || !reading.open(QIODevice::ReadOnly))
            continue;
        const bool json = path.endsWith(u".json"_s);
        // Five characters are the length of ".json". Outside "/api/" the extension stays, because
        // there it is part of the file's address.
        if (json && path.startsWith(u"/api/"_s))
            path.chop(5);
        addFile(path, reading.readAll(), json ? "application/json; charset=utf-8" : "application/octet-stream");
        ++added;
    }
    return added;
}

// Returns false before touching the map, so a failed call leaves the earlier answers in place. The
// whole archive is held in memory.
bool StandInCatalogue::addVoice(const QString &archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray archive = file.readAll();
    // Size and hash have to be taken here, while the archive still holds its bytes; it is moved
    // into the download answer below.
    const ordered_json release = {{"id", kVoiceReleaseId.toStdString()}, {"family", "zelmora-tts"},
        {"name", "Сынақ дауысы"}, {"version", "1.0.0"}, {"platform", "all"}, {"runtimeId", "zelmora-tts-v1"},
        {"format", "vspl"}, {"sizeBytes", archive.size()},
        {"sha256", QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString()}};
    addJson(u"/api/downloads/models/commands"_s,
        standInJson({{"success", true}, {"catalogRevision", 1}, {"activeModels", ordered_json::array({release})}}));
    // The path ends in the id that the release record carries, so the two must keep using the same
    // constant.
    addFile(u"/api/downloads/models/download/"_s + kVoiceReleaseId, std::move(archive), "application/octet-stream");
    return true;
}

// The handlers run after this method has returned, so they capture what they need by value or
// through a shared pointer and hold no reference to the catalogue.
void StandInCatalogue::serve(BackendStandIn &backEnd) const
{
    backEnd.routeNetworkEndpoints(u"KZ"_s);
    for (const auto &[path, answer] : m_gets)
        backEnd.route("GET", path, answer);
    serveSongs(backEnd);
    // Its jobs live in the routes.
    StandInDubbing().serve(backEnd);
    StandInBookTranslation(m_bookIds, m_bookTitles).serve(backEnd);
    StandInCourses().serve(backEnd);
    StandInWriting().serve(backEnd);
    StandInAssistant().serve(backEnd);

    const ordered_json user = {{"id", "stand-in-user-1"}, {"username", kUsername.toStdString()},
        {"fullName", kUserName.toStdString()}, {"email", "oqyrman@zelmora.test"}, {"role", "User"}};
    // The site's editor, who may write articles, edit books and export them.
    const ordered_json editor = {{"id", "stand-in-editor-1"}, {"username", kEditorUsername.toStdString()},
        {"fullName", "Редактор Дәурен"}, {"email", "muharrir@zelmora.test"}, {"role", "Admin"}};
    backEnd.route("POST", u"/api/songs/recommendations/events"_s, StandInAnswer::json("{}"));
    // The profile of whoever the token names; the reader's without one.
    backEnd.routeResponder("GET", u"/api/User/profile"_s, [user, editor](const StandInRequest &request) {
        // A request without the header gives an empty array, which does not split into three parts
        // and so ends as the reader's profile.
        const QByteArray bearer = request.headers.value("Authorization").value_or(QByteArray());
        // Takes what follows the first blank. Without a blank indexOf gives -1, and adding 1 keeps
        // the whole text.
        const QList<QByteArray> parts = bearer.mid(bearer.indexOf(' ') + 1).split('.');
        // A token has three parts joined by dots and the middle one holds the claims. Another
        // count, or claims that do not parse, leaves a value that is not an object.
        const ordered_json claims = parts.size() == 3
            ? ordered_json::parse(
                QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding).toStdString(), nullptr, false)
            : ordered_json();
        // Compares with the "sub" that the sign-in below writes; another subject counts as the
        // reader.
        const bool isEditor = claims.is_object() && claims.value("sub", "") == editor["id"].get<std::string>();
        return StandInAnswer::json(standInJson(isEditor ? editor : user));
    });
    // The reader's support thread: what is sent is listed, and nobody answers.
    struct SupportThread {
        std::mutex mutex;
        ordered_json messages = ordered_json::array();
    };
    auto thread = std::make_shared<SupportThread>();
    backEnd.route("GET", u"/api/support/summary"_s, StandInAnswer::json(R"({"unreadCount":0})"));
    backEnd.route("POST", u"/api/support/read"_s, StandInAnswer::json("{}"));
    backEnd.route("PUT", u"/api/support/devices"_s, StandInAnswer::json("{}"));
    backEnd.routeResponder("GET", u"/api/support/messages"_s, [thread](const StandInRequest &) {
        const std::lock_guard lock(thread->mutex);
        return StandInAnswer::json(standInJson(thread->messages));
    });
    backEnd.routeResponder("POST", u"/api/support/messages"_s, [thread](const StandInRequest &request) {
        const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        // A body that is not an object is treated like one without text, and both get the 400
        // answer.
        const std::string sent = body.is_object() ? body.value("text", "") : "";
        if (sent.empty())
            return StandInAnswer::json(R"({"message":"Text is required"})", 400);
        // Taken before the id is worked out: the id is the current count plus one, so two messages
        // sent at once would otherwise get the same number.
        const std::lock_guard lock(thread->mutex);
        const ordered_json message
            = {{"id", thread->messages.size() + 1}, {"clientRequestId", body.value("clientRequestId", "")},
                {"senderName", kUserName.toStdString()}, {"isAdminReply", false}, {"text", sent},
                {"createdAtUtc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()}};
        thread->messages.push_back(message);
        return StandInAnswer::json(standInJson(message));
    });
    backEnd.routeResponder("GET", u"/api/authors/profile"_s,
        [name = m_authorName, profile = m_authorProfile](const StandInRequest &request) {
            // Looks through the parameters for a matching name, ignoring blanks around the value.
            // A missing name and an unknown one both end in 404.
            for (const auto &[key, value] : request.query) {
                if (key == u"name"_s && value.trimmed() == name)
                    return StandInAnswer::json(profile);
            }
            return StandInAnswer::json(R"({"message":"Author not found"})", 404);
        });
    backEnd.routeResponder("POST", u"/api/Auth/login"_s, [user, editor](const StandInRequest &request) {
        const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        // Both fields must match exactly, under keys with a capital first letter; a missing field
        // counts as an empty string.
        const auto signsIn = [&body](const QString &username, const QString &password) {
            return body.is_object() && body.value("Username", "") == username.toStdString()
                && body.value("Password", "") == password.toStdString();
        };
        const bool isEditor = signsIn(kEditorUsername, kEditorPassword);
        if (!isEditor && !signsIn(kUsername, kPassword))
            return StandInAnswer::json(R"({"message":"Invalid username or password"})", 401);
        const ordered_json &account = isEditor ? editor : user;
        // An unsigned token: the program reads its expiry, and only this stand-in ever sees it.
        const qint64 expires = QDateTime::currentSecsSinceEpoch() + 24 * 3600;
        // The subject is the account's id, which is how the profile route later tells the editor
        // from the reader. The expiry is in seconds, 86400 from now.
        const QByteArray claims = standInJson({{"sub", account["id"]}, {"exp", expires}});
        // Header, claims and a fixed last part make the three pieces that the profile route
        // expects. The padding is dropped, as is usual in JWTs, and fromBase64 reads the claims
        // without it.
        const QByteArray token = QByteArray(R"({"alg":"HS256","typ":"JWT"})")
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            + '.' + claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + ".stand-in";
        return StandInAnswer::json(standInJson(
            {{"accessToken", token.toStdString()}, {"refreshToken", "stand-in-refresh"}, {"user", account}}));
    });
}

// Assigning through the key replaces an earlier answer, so the last one added for a path wins.
void StandInCatalogue::addJson(const QString &path, const QByteArray &body)
{
    m_gets[path] = StandInAnswer::json(body);
}

// Takes the body by value so that a large one can be moved in without a copy. Unlike addJson it
// switches on acceptRanges for the answer.
void StandInCatalogue::addFile(const QString &path, QByteArray body, const QByteArray &contentType)
{
    StandInAnswer answer;
    answer.body = std::move(body);
    answer.headers.set("Content-Type", contentType);
    answer.acceptRanges = true;
    m_gets[path] = std::move(answer);
}
