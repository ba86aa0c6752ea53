#pragma once

#include "app/models/secretary/ai_secretary_draft.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiSecretaryDraftService;

// The secretary's saved texts: the list the draft service keeps, its loading and whether it failed, and saving a
// text, which puts the saved draft at the head of the list.
class AiSecretaryDraftList {
public:
    explicit AiSecretaryDraftList(std::shared_ptr<AiSecretaryDraftService> service)
        : m_service(std::move(service))
    {
    }

    const QList<AiSecretaryDraft> &drafts() const { return m_drafts; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }

    // shown is asked after the wait; changed follows every change the screen shows.
    QCoro::Task<> load(std::function<bool()> shown, std::function<void()> changed);
    // The saved draft, none when the service failed (logged); the list is left as it is.
    QCoro::Task<std::optional<AiSecretaryDraft>> save(std::optional<QString> id, QString text, QString title);
    // The saved draft first, and no other of its id.
    void putFirst(const AiSecretaryDraft &saved);

private:
    std::shared_ptr<AiSecretaryDraftService> m_service;
    QList<AiSecretaryDraft> m_drafts;
    bool m_loading = true;
    bool m_failed = false;
};
