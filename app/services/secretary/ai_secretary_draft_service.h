#pragma once

#include "app/models/secretary/ai_secretary_draft.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class KvStore;

// The secretary's saved texts: one JSON list under one key of the shared key-value store, newest first. No cache:
// every call reads the key anew. An element that cannot be read is skipped at load and written back unchanged
// after the others, so one damaged entry neither blocks saving nor is lost.
class AiSecretaryDraftService {
public:
    using StoreFactory = std::function<QCoro::Task<std::shared_ptr<KvStore>>()>;
    static inline const QString kStorageKey = QStringLiteral("ai_secretary_drafts_v1");
    static inline const QString kUntitled = QStringLiteral("Атаусыз мәтін");

    // factory: none for the process's shared store.
    explicit AiSecretaryDraftService(Clock &clock, StoreFactory factory = {});

    // Newest first. Throws FormatError for a value that is not JSON, or "Invalid secretary drafts" for one that is
    // not a list.
    QCoro::Task<QList<AiSecretaryDraft>> loadDrafts();
    // Replaces the draft with `id` (a new one for none) and moves it to the front. Throws std::invalid_argument
    // "Empty secretary draft" for a blank text, and std::logic_error "Secretary draft could not be saved" when the
    // store refuses the write.
    QCoro::Task<AiSecretaryDraft> saveDraft(std::optional<QString> id, QString text, QString title);

private:
    struct Stored;
    QCoro::Task<Stored> read();

    Clock &m_clock;
    StoreFactory m_factory;
};
