#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The assistant's quota ceilings; none where the server gives none.
struct AiAssistantLimitSnapshot {
    std::optional<qint64> textDailyLimit {};
    std::optional<qint64> textMaxCharacters {};
    std::optional<qint64> imageDailyLimit {};
    std::optional<qint64> imageMaxDimensionPx {};

    static AiAssistantLimitSnapshot fromJson(const ordered_json &object);
    bool operator==(const AiAssistantLimitSnapshot &) const = default;
};

// Today's use of the assistant; a remaining count of none means no limit is reported.
struct AiAssistantUsageSnapshot {
    qint64 textUsedToday = 0;
    std::optional<qint64> textRemainingToday {};
    qint64 imageUsedToday = 0;
    std::optional<qint64> imageRemainingToday {};
    std::optional<QDateTime> resetAtUtc {};

    static AiAssistantUsageSnapshot fromJson(const ordered_json &object);
    bool operator==(const AiAssistantUsageSnapshot &) const = default;
};

struct AiAssistantTranslationLanguage {
    QString code;
    QString label;

    bool operator==(const AiAssistantTranslationLanguage &) const = default;
};

// What the assistant allows this user or device. The tier is a label to show, never a gate.
struct AiAssistantCapability {
    QString tier = QStringLiteral("guest");
    bool isUnlimited = false;
    AiAssistantLimitSnapshot limits {};
    AiAssistantUsageSnapshot usage {};
    QList<AiAssistantTranslationLanguage> translationLanguages {};

    // Never fails: whatever is missing or unreadable keeps its default.
    static AiAssistantCapability fromJson(const ordered_json &object);
    bool operator==(const AiAssistantCapability &) const = default;

    // An integer as it stands, else the integer parse of the value's text form ("12" gives 12, 12.0 none).
    static std::optional<qint64> readCount(const ordered_json *value);
};
