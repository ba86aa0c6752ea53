/*
 * Keeps all drafts in one stored JSON array, so a save reads the whole list, rebuilds it and
 * writes it back. read() sorts the elements into drafts and unreadable ones; loadDrafts hands out
 * the first group, while saveDraft writes both, with the saved draft in front. A save builds on
 * the list it read at its start, so saves must run one after another.
 */
#include "app/services/secretary/ai_secretary_draft_service.h"

#include "app/storage/kv_store.h"
#include "app/storage/kv_store_factory.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"

#include <QDebug>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

using ordered_json = nlohmann::ordered_json;

// The outcome of one read. It carries the store along so that saveDraft writes to the very store
// it read from.
struct AiSecretaryDraftService::Stored {
    std::shared_ptr<KvStore> store;
    QList<AiSecretaryDraft> drafts;
    // Elements that could not be read, as they were.
    std::vector<ordered_json> unreadable;
};

AiSecretaryDraftService::AiSecretaryDraftService(Clock &clock, StoreFactory factory)
    : m_clock(clock)
    , m_factory(factory ? std::move(factory) : StoreFactory(&createStore))
{
}

QCoro::Task<AiSecretaryDraftService::Stored> AiSecretaryDraftService::read()
{
    QCoro::Task<std::shared_ptr<KvStore>> opening = m_factory();
    Stored stored;
    stored.store = co_await std::move(opening);
    const std::optional<QString> value = stored.store->getString(kStorageKey);
    // No value yet means no drafts, not an error; the store is already set, so a first save can go
    // on from here.
    if (!value)
        co_return stored;
    ordered_json root;
    try {
        root = ordered_json::parse(value->toStdString());
    } catch (const ordered_json::parse_error &error) {
        throw FormatError(error.what());
    }
    if (!root.is_array())
        throw FormatError("Invalid secretary drafts");
    for (const ordered_json &element : root) {
        // The try sits inside the loop so that a FormatError costs one element. Another kind of
        // exception still ends the whole read.
        try {
            stored.drafts.append(AiSecretaryDraft::fromJson(element));
        } catch (const FormatError &error) {
            qWarning().noquote() << "Skipping a saved secretary text that cannot be read:" << error.what();
            stored.unreadable.push_back(element);
        }
    }
    // Stable, so drafts with equal times keep their stored order, in which the later save comes
    // first.
    std::stable_sort(stored.drafts.begin(), stored.drafts.end(),
        [](const AiSecretaryDraft &a, const AiSecretaryDraft &b) { return a.updatedAtMicros > b.updatedAtMicros; });
    co_return stored;
}

QCoro::Task<QList<AiSecretaryDraft>> AiSecretaryDraftService::loadDrafts()
{
    QCoro::Task<Stored> reading = read();
    Stored stored = co_await std::move(reading);
    QList<AiSecretaryDraft> drafts = std::move(stored.drafts);
    co_return drafts;
}

QCoro::Task<AiSecretaryDraft> AiSecretaryDraftService::saveDraft(
    std::optional<QString> id, QString text, QString title)
{
    // Only the test trims: the text itself is stored with its outer white space, unlike the title.
    if (text.trimmed().isEmpty())
        throw std::invalid_argument("Empty secretary draft");
    QCoro::Task<Stored> reading = read();
    const Stored stored = co_await std::move(reading);
    const qint64 now = m_clock.nowUtcMicros();
    const QString trimmedTitle = title.trimmed();
    // One clock reading serves twice: as the update time and, when no id is given, as decimal text
    // for the new id.
    AiSecretaryDraft draft {id.value_or(QString::number(now)), trimmedTitle.isEmpty() ? kUntitled : trimmedTitle,
        text, now};

    ordered_json list = ordered_json::array();
    list.push_back(draft.toJson());
    for (const AiSecretaryDraft &other : stored.drafts) {
        // Leaves out the earlier version of this draft; without the test the list would hold the
        // same id twice.
        if (other.id != draft.id)
            list.push_back(other.toJson());
    }
    for (const ordered_json &kept : stored.unreadable)
        list.push_back(kept);
    QCoro::Task<bool> writing = stored.store->setString(kStorageKey, json::compactText(list));
    const bool written = co_await std::move(writing);
    if (!written)
        throw std::logic_error("Secretary draft could not be saved");
    co_return draft;
}
