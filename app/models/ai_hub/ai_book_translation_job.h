#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One book translation job as the back end reports it. Its reader arrives with the book translation client.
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

    bool operator==(const AiBookTranslationJob &) const = default;
};
