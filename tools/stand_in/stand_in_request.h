/*
 * Carries a received request's method, path, query, headers and body to the code that answers it,
 * with a lookup for query values.
 */
#pragma once

#include "app/utils/network/http_headers.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// One request as the back-end stand-in received it.
struct StandInRequest {
    struct Part {
        QString name;
        QString fileName;
        QByteArray contentType;
        QByteArray content;
    };

    QByteArray method;
    QString path;
    QList<std::pair<QString, QString>> query;
    HttpHeaders headers;
    QByteArray body;
    // The parts of a multipart/form-data body.
    QList<Part> parts;
    qint64 receivedAtUtcMs = 0;

    // Returns the first value under exactly this name: a=1&a=2 gives "1". An empty value comes
    // back as an empty string; nullopt means the name is absent.
    std::optional<QString> queryValue(const QString &name) const
    {
        for (const auto &[key, value] : query) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }
};
