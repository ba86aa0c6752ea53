#pragma once

#include "tools/stand_in/stand_in_answer.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

class AssetBundle;
class BackendStandIn;

// A small catalogue for the back-end stand-in, made from the shipped offline assets: books of their own (two
// categories, covers, segments with a picture, one with a timeline and narration), their author's profile, a few
// articles (each with a link to a book) and one user who signs in with a password. The journey test and
// "zelmora-tool stand-in" serve the same one.
class StandInCatalogue {
public:
    static inline const QString kUsername = QStringLiteral("oqyrman");
    static inline const QString kPassword = QStringLiteral("kitap-2026");
    static inline const QString kUserName = QStringLiteral("Оқырман Әсел");
    // The site's editor (an administrator): the editor's button, book editing and exports.
    static inline const QString kEditorUsername = QStringLiteral("muharrir");
    static inline const QString kEditorPassword = QStringLiteral("maqala-2026");
    // The book with a timeline and narration.
    static inline const QString kNarratedBookId = QStringLiteral("stand-in-abai-zholy");

    explicit StandInCatalogue(const AssetBundle &assets);

    const QStringList &bookIds() const { return m_bookIds; }
    const QStringList &bookTitles() const { return m_bookTitles; }
    const QStringList &articleTitles() const { return m_articleTitles; }

    // What the catalogue answers to a GET of the path, if anything: a test holds one back behind a gate.
    std::optional<StandInAnswer> answerFor(const QString &path) const;
    // Where the stand-in serves the book's content (the path its record's address names, escapes decoded).
    static QString segmentsPath(const QString &bookId);
    // The audio upload's address as the media list gives it, with Cyrillic letters and spaces.
    static inline const QString kAudioUploadAddress = QStringLiteral("/uploads/media/Қан мен тер баяны.mp3");

    // Serves every file under the folder at its path ("uploads/x.png" as "/uploads/x.png"; a ".json" file under
    // "api/" without its extension, "api/Books.json" as "/api/Books"), over the catalogue's own answer.
    // Returns how many files it added.
    int addSeedFolder(const QString &folder);

    // Offers the speech synthesis archive as the current voice release, with its size and SHA-256, and serves it
    // for download. False when the file cannot be read.
    bool addVoice(const QString &archivePath);
    static inline const QString kVoiceReleaseId = QStringLiteral("5e1f0c0a1d2b4c3e8f9a0b1c2d3e4f50");

    // Routes the catalogue, the sign-in, the dubbing server, the AI assistant and the network endpoints onto the
    // stand-in.
    void serve(BackendStandIn &backEnd) const;

    // The songs the stand-in plays: their play answers point at short tunes made with sox, most with lyrics, one
    // under a file name with Kazakh letters and blanks.
    const QStringList &playableSongIds() const { return m_playableSongIds; }
    // Where the stand-in serves a playable song's file ("/uploads/songs/..."); empty for another id.
    static QString songStreamPath(const QString &songId);
    // The words a playable song's play answer carries; empty for any other song.
    static QString songLyrics(const QString &songId);
    // A song whose address names a host that does not exist, and one whose server answers only after a minute.
    static inline const QString kUnreachableSongId = QStringLiteral("POP-0002");
    static inline const QString kStalledSongId = QStringLiteral("POP-0003");
    static constexpr std::chrono::seconds kStalledSongDelay {60};

private:
    // The shipped song catalogue's categories, and a few of its songs with audio (none when sox is missing).
    void addSongs(const AssetBundle &assets);
    // Their play answers, which name the stand-in's own port.
    void serveSongs(BackendStandIn &backEnd) const;
    void addJson(const QString &path, const QByteArray &body);
    void addFile(const QString &path, QByteArray body, const QByteArray &contentType);

    std::map<QString, StandInAnswer> m_gets;
    QStringList m_bookIds;
    QStringList m_bookTitles;
    QStringList m_articleTitles;
    QStringList m_playableSongIds;
    QString m_authorName;
    QByteArray m_authorProfile;
};
