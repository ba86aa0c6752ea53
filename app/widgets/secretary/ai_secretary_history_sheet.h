#pragma once

#include "app/models/secretary/ai_secretary_draft.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The saved texts of this device, newest first: a heading, then one row per draft (title and the start of its
// text, two lines each) or a line saying there is none. Choosing a row runs `onChosen` with its draft.
class AiSecretaryHistoryList : public QWidget {
public:
    AiSecretaryHistoryList(const QList<AiSecretaryDraft> &drafts, std::function<void(AiSecretaryDraft)> onChosen,
        QWidget *parent = nullptr);
};

// The list in a bottom sheet over `host`'s window, 65 % of its height; the chosen draft, or none when the sheet
// was closed another way.
QCoro::Task<std::optional<AiSecretaryDraft>> showAiSecretaryHistory(QWidget *host, QList<AiSecretaryDraft> drafts);
