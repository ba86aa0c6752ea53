#pragma once

#include "app/models/secretary/ai_secretary_draft.h"

#include <QString>
#include <optional>

// The secretary's editor: the title and the text, their saved baselines and the draft they belong to, kept in the
// script shown (Cyrillic turns into Zaze while Zaze is chosen).
class AiSecretaryEditor {
public:
    static constexpr int kMaxTitleLength = 120;
    static constexpr int kMaxTextLength = 20000;

    const QString &title() const { return m_title; }
    const QString &text() const { return m_text; }
    const std::optional<QString> &draftId() const { return m_draftId; }
    const QString &savedTitle() const { return m_savedTitle; }
    const QString &savedText() const { return m_savedText; }
    bool dirty() const { return m_title != m_savedTitle || m_text != m_savedText; }
    bool hasText() const { return !m_text.trimmed().isEmpty(); }

    // A field as the user typed it: cut to its limit, in Zaze while Zaze is chosen.
    void editTitle(const QString &text, bool zaze);
    void editText(const QString &text, bool zaze);
    void setTitle(const QString &title) { m_title = title; }
    void setText(const QString &text) { m_text = text; }
    // Zaze was chosen: Cyrillic of either field converts, and a field that matched its baseline still does.
    // True when a field changed.
    bool convertToZaze();
    // A draft, or an empty text, in the script shown; it becomes the saved baseline.
    void open(const std::optional<AiSecretaryDraft> &draft, bool zaze);
    // The fields as saved under the draft's id become the baseline.
    void markSaved(const QString &draftId, const QString &title, const QString &text);

    // The text in Zaze where zaze is on and it holds Cyrillic letters; as it stands otherwise.
    static QString inScript(const QString &text, bool zaze);

private:
    QString m_title;
    QString m_text;
    std::optional<QString> m_draftId;
    QString m_savedTitle;
    QString m_savedText;
};
