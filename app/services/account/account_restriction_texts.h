#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The restriction codes the back end answers for a restricted account or an invalid session, with the text the
// user reads for each.
namespace AccountRestrictionTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString deviceAccountLimit = u"Бір құрылғыда ең көбі 3 аккаунт қолдануға болады."_s;
inline const QString ipAccountLimit = u"Бір IP мекенжайында 24 сағат ішінде ең көбі 3 аккаунт қолдануға болады."_s;
inline const QString accountDeviceLimit = u"Бұл аккаунт үшін рұқсат етілген құрылғы саны толды."_s;
inline const QString deviceMismatch = u"Бұл сессия басқа құрылғыға тиесілі. Аккаунтқа қайта кіріңіз."_s;
inline const QString sessionEnded = u"Сессия аяқталды. Аккаунтқа қайта кіріңіз."_s;
inline const QString sessionReauthRequired = u"Құрылғыны тіркеу үшін аккаунтқа қайта кіріңіз."_s;
inline const QString deviceIdInvalid = u"Құрылғы дерегі жарамсыз. Қолданбаны қайта ашыңыз."_s;
inline const QString requestSourceRequired = u"Желі мекенжайын анықтау мүмкін болмады."_s;

// The text for a restriction code; none for any other code.
inline std::optional<QString> messageFor(QStringView code)
{
    if (code == u"DEVICE_ACCOUNT_LIMIT")
        return deviceAccountLimit;
    if (code == u"IP_ACCOUNT_LIMIT")
        return ipAccountLimit;
    if (code == u"ACCOUNT_DEVICE_LIMIT")
        return accountDeviceLimit;
    if (code == u"DEVICE_MISMATCH")
        return deviceMismatch;
    if (code == u"SESSION_REVOKED" || code == u"SESSION_CONFLICT")
        return sessionEnded;
    if (code == u"SESSION_REAUTH_REQUIRED")
        return sessionReauthRequired;
    if (code == u"DEVICE_ID_INVALID")
        return deviceIdInvalid;
    if (code == u"REQUEST_SOURCE_REQUIRED")
        return requestSourceRequired;
    return std::nullopt;
}

} // namespace AccountRestrictionTexts
