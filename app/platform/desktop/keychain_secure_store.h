#pragma once

#include "app/platform/desktop/secure_store.h"

// The secure store over the desktop keyring (QtKeychain: Secret Service or KWallet). Without a reachable keyring
// every operation throws; there is deliberately no insecure fallback.
class KeychainSecureStore : public SecureStore {
public:
    static constexpr const char *kServiceName = "com.zelmora.app.credentials";

    explicit KeychainSecureStore(QString service = QString::fromLatin1(kServiceName));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
