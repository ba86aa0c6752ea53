#pragma once

#include <QString>
#include <stdexcept>

// The key-value store refused a write of reading state (it answered false): the write failed, and the caller
// learns it as it would learn of a store that threw.
class StoreWriteError : public std::runtime_error {
public:
    explicit StoreWriteError(const QString &key)
        : std::runtime_error("the store refused to write " + key.toStdString())
    {
    }
};
