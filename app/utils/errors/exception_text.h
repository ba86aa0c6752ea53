#pragma once

#include <QString>
#include <exception>

// The message a failure carries, or "Unknown exception" for one that is no std::exception.
inline QString exceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}
