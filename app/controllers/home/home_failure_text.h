#pragma once

#include <QString>
#include <exception>

// The failure's text with secrets (tokens, passwords) and server addresses masked, fit for the log and for the
// home page's error snack bars.
QString homeFailureText(std::exception_ptr error);
