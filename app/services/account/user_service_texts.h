#pragma once

#include <QString>

namespace UserServiceTexts {
inline const QString noAccessToken = QStringLiteral("Кіру токені алынбады");
inline const QString unreadableUser = QStringLiteral("Пайдаланушы деректері танылмады");

// Account deletion.
inline const QString deletionNeedsSignIn = QStringLiteral("Аккаунтты жою үшін алдымен жүйеге кіріңіз");
inline const QString deletionServiceNotFound = QStringLiteral("Аккаунтты жою сервисі табылмады");
inline const QString deletionAnsweredHtml = QStringLiteral("Аккаунтты жою сервисі HTML бетімен жауап берді");
inline QString deletionFailed(int status)
{
    return QStringLiteral("Аккаунтты жою сәтсіз аяқталды (%1)").arg(status);
}

// Failed answers by status.
inline const QString badRequest = QStringLiteral("Сұраныс қате жіберілді");
inline const QString unauthorized = QStringLiteral("Кіру деректері қате немесе сессия аяқталды");
inline const QString forbidden = QStringLiteral("Бұл әрекетке рұқсат жоқ");
inline const QString notFound = QStringLiteral("Қызмет табылмады");
inline const QString conflict = QStringLiteral("Деректер қайшылығы анықталды");
inline const QString tooManyRequests = QStringLiteral("Сұраныс тым жиі жіберілді, кейінірек қайталап көріңіз");
inline const QString internalServerError = QStringLiteral("Сервер ішінде қате пайда болды");
inline const QString badGateway = QStringLiteral("Сервер уақытша қолжетімсіз (502 Bad Gateway)");
inline const QString serviceUnavailable = QStringLiteral("Сервис уақытша қолжетімсіз (503)");
inline const QString gatewayTimeout = QStringLiteral("Серверден жауап кешікті (504 Gateway Timeout)");
inline QString serverUnavailable(int status)
{
    return QStringLiteral("Сервер уақытша қолжетімсіз (%1)").arg(status);
}
} // namespace UserServiceTexts
