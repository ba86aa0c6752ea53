#pragma once

#include "app/controllers/ai_hub/ai_hub_state.h"

#include <QList>
#include <QString>
#include <optional>

// The quota banner as the hub shows it.
struct AiHubBanner {
    struct Pill {
        QString icon;
        QString label;
        bool operator==(const Pill &) const = default;
    };
    QString summary;
    QList<Pill> pills;
    bool showSignIn = false;
    bool showRefresh = false;
    bool refreshing = false;
    bool operator==(const AiHubBanner &) const = default;
};

// What the hub's state allows and how the hub shows it: the day's quotas by mode, the tier, the banner, the
// input's character ceiling and the composer's counters and settings labels. Reads the state and changes nothing.
class AiHubAllowance {
public:
    explicit AiHubAllowance(const AiHubState &state)
        : m_state(state)
    {
    }

    static QList<AiAssistantTranslationLanguage> builtInLanguages();
    // The chosen target language when offered, the first offered one otherwise.
    QString normalizeTargetLanguage(const std::optional<AiAssistantCapability> &capability) const;

    bool textQuotaExhausted() const;
    bool imageQuotaExhausted() const;
    bool chatQuotaExhausted() const;
    int imageMaxDimensionPx() const;
    int effectiveImageDimensionPx() const;
    QList<AiAssistantTranslationLanguage> translationLanguages() const;
    QString chatHint() const;
    QString effectiveTier() const;
    QString tierLabel(const std::optional<AiAssistantCapability> &capability) const;
    QString capabilitySummary() const;
    AiHubBanner banner() const;

    // The sizes offered in the image settings, ascending.
    QList<int> imageDimensionOptions() const;
    // The character ceiling of the current mode's input: the article and translate modes only.
    std::optional<int> textMaxCharacters() const;
    // The requests left ("∞", "…" or the count) and the characters left.
    QString requestsRemainingText() const;
    std::optional<int> charactersRemaining(const QString &input) const;
    QString sendCounterLabel(const QString &input) const;
    // The settings button's label and the settings sheet's title; none in the article mode.
    std::optional<QString> settingsLabel() const;
    std::optional<QString> settingsTitle() const;

    // User-perceived characters (grapheme clusters).
    static int graphemeCount(const QString &text);
    // The text cut after its first `limit` grapheme clusters.
    static QString clipToGraphemes(const QString &text, int limit);

private:
    const AiHubState &m_state;
};
