#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One AI job on the server: an article, a translation or an image.
struct AiAssistantTextJob {
    QString id {};
    QString operationType = QStringLiteral("translate");
    QString status = QStringLiteral("queued");
    // 0..100.
    int progress = 0;
    QString currentStep = QStringLiteral("Кезекке қойылды");
    std::optional<QString> resultText {};
    std::optional<QString> imageUrl {};
    // Already sanitised for the user.
    std::optional<QString> error {};
    std::optional<QDateTime> createdAtUtc {};
    std::optional<QDateTime> updatedAtUtc {};
    std::optional<QDateTime> completedAtUtc {};

    // Never fails. A text counts when its trimmed text form is not empty; the first key that counts wins.
    static AiAssistantTextJob fromJson(const ordered_json &object);

    bool isRunning() const;
    bool isCompleted() const;
    bool isFailed() const;
    bool isImage() const;
    bool isTranslation() const;
    bool isArticle() const;

    bool operator==(const AiAssistantTextJob &) const = default;
};
