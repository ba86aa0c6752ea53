/*
 * Loads and saves drafts through the draft service, turning its standard exceptions into a logged
 * warning plus a failed flag or an empty result. Saving and listing are separate steps: a saved
 * draft enters the list through putFirst or the next load.
 */
#include "app/controllers/secretary/ai_secretary_draft_list.h"

#include "app/services/secretary/ai_secretary_draft_service.h"

#include <QDebug>

QCoro::Task<> AiSecretaryDraftList::load(std::function<bool()> shown, std::function<void()> changed)
{
    // The local copy keeps the service alive through the wait, even if this list is destroyed
    // meanwhile.
    const std::shared_ptr<AiSecretaryDraftService> service = m_service;
    m_loading = true;
    m_failed = false;
    changed();
    bool failed = false;
    try {
        QCoro::Task<QList<AiSecretaryDraft>> loading = service->loadDrafts();
        QList<AiSecretaryDraft> drafts = co_await std::move(loading);
        if (shown()) {
            m_drafts = std::move(drafts);
            changed();
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "The saved secretary texts could not be read:" << error.what();
        failed = true;
    }
    // After the wait, members are touched only once shown agrees, so a failure waits in a local;
    // the earlier drafts then stay.
    if (!shown())
        co_return;
    if (failed)
        m_failed = true;
    m_loading = false;
    changed();
}

QCoro::Task<std::optional<AiSecretaryDraft>> AiSecretaryDraftList::save(
    std::optional<QString> id, QString text, QString title)
{
    const std::shared_ptr<AiSecretaryDraftService> service = m_service;
    std::optional<AiSecretaryDraft> saved;
    try {
        QCoro::Task<AiSecretaryDraft> saving = service->saveDraft(std::move(id), std::move(text), std::move(title));
        saved = co_await std::move(saving);
    } catch (const std::exception &error) {
        qWarning().noquote() << "The secretary text could not be saved:" << error.what();
    }
    co_return saved;
}

void AiSecretaryDraftList::putFirst(const AiSecretaryDraft &saved)
{
    QList<AiSecretaryDraft> drafts {saved};
    for (const AiSecretaryDraft &draft : std::as_const(m_drafts)) {
        // With ids a, b, c, saving b gives b, a, c, and a new d gives d, a, b, c.
        if (draft.id != saved.id)
            drafts.append(draft);
    }
    m_drafts = std::move(drafts);
}
