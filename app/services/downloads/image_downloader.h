#pragma once

#include "app/services/downloads/book_image_files.h"
#include "app/services/downloads/download_client.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class Clock;

// What the probe of a picture's addresses found: the first address that answered 200, else the last one tried.
struct ImageUrlProbe {
    bool success = false;
    std::optional<int> statusCode {};
    std::optional<QString> contentType {};
    std::optional<QString> contentLength {};
    std::optional<QString> error {};
};

// Fetches the pictures of one book into its folder's images/: turns a picture's source (as the content document
// names it) into addresses, tries each with retries, and keeps a file only when it is a JPEG, PNG or WEBP
// picture. A source already downloading is not fetched twice: later callers share the first call's result. The
// reader, the in-book picture view, the export and the bookshelf's image job each hold one while a book is open.
class ImageDownloader final : public BookImageFiles {
public:
    static constexpr std::chrono::seconds kRequestTimeout {30};
    static constexpr std::chrono::seconds kBodyIdleTimeout {20};
    static constexpr std::chrono::seconds kProbeTimeout {15};
    static constexpr int kAttempts = 3;
    // The pause after a failed attempt is this times the attempt's number.
    static constexpr std::chrono::seconds kPauseUnit {1};
    // Smaller files are no picture.
    static constexpr qint64 kMinimumBytes = 100;
    static inline const QByteArray kUserAgent = "Zelmora Reader App";

    struct Dependencies {
        ApiConfig &api;
        Clock &clock;
        HttpClientFactory makeClient;

        // The process's configuration, the system clock and the process's download clients.
        static Dependencies process();
    };

    // Throws BookDocumentSecurityException for a book identifier that cannot name a path.
    ImageDownloader(QString bookId, QString bookDir, Dependencies dependencies);
    ~ImageDownloader() override;
    ImageDownloader(const ImageDownloader &) = delete;
    ImageDownloader &operator=(const ImageDownloader &) = delete;

    const QString &bookId() const;
    const QString &bookDir() const;

    // The local file of the picture, fetched when it is not there yet as a valid picture. Fails with the last
    // attempt's failure when no address gives a valid picture; a failed download leaves no file.
    QCoro::Task<QString> downloadImage(QString source) override;
    // True when the local file is a valid picture; a file that is not is deleted, so it is fetched again.
    QCoro::Task<bool> isImageDownloaded(QString source) override;
    // Where the picture is (or will be) kept: images/ and the source's last path component when that is a safe
    // file name, else a name derived from the source's hash with its extension.
    QString getLocalImagePath(const QString &source) override;
    QCoro::Task<ImageUrlProbe> testImageUrl(QString source);
    // testImageUrl's success.
    QCoro::Task<bool> probeImageUrl(QString source) override;
    // Forgets the path table and the downloads in flight (running downloads still finish).
    void dispose();

    // The file name a source is kept under (see getLocalImagePath).
    static QString localImageName(const QString &source);

private:
    struct State;

    static QString normalizeImageSource(QStringView source, QStringView bookId);
    static QStringList buildImageUrlCandidates(const State &state, const QString &source);
    static QCoro::Task<QString> downloadOnce(std::shared_ptr<State> state, QString source, QString localPath);
    static QCoro::Task<> downloadImageWithRetry(std::shared_ptr<State> state, QString address, QString localPath);
    static QCoro::Task<ImageUrlProbe> testSingleImageUrl(std::shared_ptr<State> state, QString address);
    static bool ensureImageDirectory(const State &state);
    static bool passesPictureTest(const QString &path);

    // Shared with running downloads, so that they finish safely when the downloader goes first.
    std::shared_ptr<State> m_state;
};
