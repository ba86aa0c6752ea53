#pragma once

#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/serial_chain.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

class Clock;
class KvStore;
class PrefsStore;

// How long each reading session of the current local day has lasted, per owner, for books and articles alike:
// the readers report a session on every progress save and the longest report of each session is kept. The record
// holds one day; the first write of a new day starts it afresh. Writes run one after another in the order they
// were asked for. UI thread only.
class DailyReadingGoalService {
public:
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr qint64 kMaxSessionSeconds = 21600; // six hours
    static constexpr qint64 kMinSessionSeconds = 5;
    static inline const QString kKeyPrefix = QStringLiteral("daily_reading.progress.v1.");

    // store may be null: the process's store is used. The token source gives the stored access token.
    DailyReadingGoalService(std::shared_ptr<KvStore> store, const Clock &clock, TokenSource tokens);

    // Records the session (content type and id, its UTC start) at `seconds`, clamped to six hours, unless a
    // longer time is stored for it today. Sessions under 5 seconds, or without a type or an id, are not
    // recorded. Fails when the store fails (or refuses); later writes still run.
    QCoro::Task<> recordSessionProgress(QString contentId, QString contentType, qint64 seconds, QDateTime startedAt);

    // An event after every stored change.
    BroadcastStream<std::monostate> &changes() { return m_changes; }

    // "guest" without a token, else the FNV-1a 32-bit hash of the trimmed token as 8 lower-case hex digits.
    static QString ownerKey(const std::optional<QString> &token);
    // The local date as "yyyy-MM-dd".
    static QString dayKey(const QDate &date);

private:
    QCoro::Task<> storeSession(QString sessionKey, qint64 seconds);
    // The record's key changes with every token, and nothing reads the records of earlier days: they are removed
    // so that the store does not grow without end.
    static QCoro::Task<> removeStaleRecords(PrefsStore prefs, QString keptKey, QString today);

    std::shared_ptr<KvStore> m_store;
    const Clock &m_clock;
    TokenSource m_tokens;
    SerialChain m_chain;
    BroadcastStream<std::monostate> m_changes;
};
