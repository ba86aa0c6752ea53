#pragma once

#include <QString>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

// The readable type name of a failure, for log lines that must not carry its text.
inline QString exceptionTypeName(const std::exception &error)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : typeid(error).name());
    std::free(demangled);
    return name;
}
