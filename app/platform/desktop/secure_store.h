#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// Thrown when the secure credential store cannot be reached or refuses an operation.
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's secure credential store: one secret per key under the application's service name. Secrets never
// go anywhere else, and no implementation falls back to a plain-text file.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The secret, or none when the key holds nothing. Throws SecureStoreError when the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throws SecureStoreError when the secret was not stored.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // An absent key is no error. Throws SecureStoreError when the secret may still be there.
    virtual QCoro::Task<> remove(QString key) = 0;
};
