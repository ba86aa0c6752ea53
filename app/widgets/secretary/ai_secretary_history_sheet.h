#pragma once

#include "app/models/secretary/ai_secretary_draft.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

// The saved texts of this device, newest first: a heading, then one row per draft (title and the start of its
// text, two lines each) or a line saying there is none. Choosing a row runs `onChosen` with its draft. Rows are
// built as they come into view (a screen's worth ahead), so a long history opens at once.
class AiSecretaryHistoryList : public QWidget {
public:
    // Built before the list knows its height.
    static constexpr int kFirstRows = 12;

    AiSecretaryHistoryList(const QList<AiSecretaryDraft> &drafts, std::function<void(AiSecretaryDraft)> onChosen,
        QWidget *parent = nullptr);

    int builtRows() const { return m_built; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Adds rows until they reach a viewport's height below what is in view, or at least `atLeast` are built.
    void buildAhead(int atLeast = 0);

    QList<AiSecretaryDraft> m_drafts;
    std::function<void(AiSecretaryDraft)> m_onChosen;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    int m_built = 0;
};

// The list in a bottom sheet over `host`'s window, 65 % of its height; the chosen draft, or none when the sheet
// was closed another way.
QCoro::Task<std::optional<AiSecretaryDraft>> showAiSecretaryHistory(QWidget *host, QList<AiSecretaryDraft> drafts);
