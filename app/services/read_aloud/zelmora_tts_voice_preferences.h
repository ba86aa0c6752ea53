#pragma once

#include "app/utils/async/single_flight.h"

#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class HttpClient;
class KvStore;

// Which read-aloud voice the user wants: per book, as a general choice (also one made on another device), and,
// before any choice, the voice popular with all readers according to the back end. Kept in the key-value store;
// each explicit choice is also sent to the user's server-side reader preferences. Every failure gives none or
// is ignored: a voice is a wish, never a reason for reading to fail.
class ZelmoraTtsVoicePreferences {
public:
    static inline const QString kPreferredKey = QStringLiteral("zelmora_tts_voice_preferred");
    static inline const QString kBookKeyPrefix = QStringLiteral("zelmora_tts_voice_book_");
    static inline const QString kPopularKey = QStringLiteral("zelmora_tts_voice_popular");
    static inline const QString kPopularAtKey = QStringLiteral("zelmora_tts_voice_popular_at");
    static constexpr std::chrono::hours kPopularFreshFor {6};
    static constexpr std::chrono::seconds kFetchLimit {4};
    static constexpr std::chrono::milliseconds kPopularWait {1200};
    static constexpr qsizetype kLongestName = 80;

    struct Dependencies {
        std::function<QCoro::Task<std::shared_ptr<KvStore>>()> openStore;
        // The routing client in the program.
        HttpClient &http;
        // GET of the popular voice.
        QUrl popularUrl;
        Clock &clock;
        // The user service's updateTtsVoicePreference.
        std::function<QCoro::Task<bool>(QString)> sendChoice;
    };

    explicit ZelmoraTtsVoicePreferences(Dependencies dependencies);

    // The book's voice, else the user's choice, else the popular voice; none when nothing is known.
    QCoro::Task<std::optional<QString>> load(std::optional<QString> bookKey);
    QCoro::Task<> save(QString voice, std::optional<QString> bookKey);
    QCoro::Task<std::optional<QString>> refreshPopular(bool force = false);
    // Takes a choice made on another device unless one is stored here.
    QCoro::Task<> adoptRemoteChoice(std::optional<QString> value);

    // The place of the name among the speakers, ignoring case and surrounding spaces; -1 when absent or blank.
    static int indexIn(const QStringList &speakers, const std::optional<QString> &name);
    static QString bookKey(const QString &key) { return kBookKeyPrefix + key; }
    // Trimmed, 1 to 80 characters; anything else is no voice.
    static std::optional<QString> clean(const std::optional<QString> &name);

    bool isFetching() const { return m_fetch.isRunning(); }

private:
    QCoro::Task<std::optional<QString>> popular(std::shared_ptr<KvStore> store);
    QCoro::Task<std::optional<QString>> fetchAndCachePopular();
    QCoro::Task<std::optional<QString>> fetchPopular();
    bool isPopularFresh(const KvStore &store) const;

    Dependencies m_deps;
    SingleFlight<std::optional<QString>> m_fetch;
};
