#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One book translation job as the back end reports it, every field read from a list of alias keys.
struct AiBookTranslationJob {
    std::optional<QString> id {};
    QString status = QStringLiteral("queued");
    std::optional<double> progress {};
    std::optional<QString> message {};
    std::optional<QString> sourceBookId {};
    std::optional<QString> sourceTitle {};
    std::optional<QString> sourceAuthor {};
    std::optional<QString> topic {};
    std::optional<QString> translatedBookId {};
    std::optional<QString> translatedTitle {};
    std::optional<QString> resultUrl {};
    std::optional<QString> coverUrl {};
    std::optional<QDateTime> createdAt {};
    std::optional<QDateTime> updatedAt {};

    // siteOrigin: the base of relative result and cover addresses.
    static AiBookTranslationJob fromJson(const ordered_json &object, const QString &siteOrigin);
    // A number, or a text holding one; above 1 it is a percentage; clamped to 0..1.
    static std::optional<double> parseProgress(const ordered_json &value);
    static std::optional<QDateTime> parseDateTime(const ordered_json &value);

    bool isRunning() const;
    bool isCompleted() const;
    bool isFailed() const;
    // The same job with the request's fields given; none keeps the job's own.
    AiBookTranslationJob copyWith(std::optional<QString> sourceBookId, std::optional<QString> sourceTitle,
        std::optional<QString> sourceAuthor, std::optional<QString> topic) const;

    bool operator==(const AiBookTranslationJob &) const = default;
};
