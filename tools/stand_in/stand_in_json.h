#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

// A JSON value as the body the stand-in sends.
inline QByteArray standInJson(const nlohmann::ordered_json &value)
{
    return QByteArray::fromStdString(value.dump());
}
