#pragma once

#include <QString>
#include <optional>

// Phone numbers for WhatsApp code sign-in. The numbering plan is Kazakhstan's: local numbers, a trunk "8" and a
// doubled country code are completed to "+7"; other countries are taken only with their "+" or "00".

// The number in E.164 form ("+" and 8 to 15 digits, the first not 0), or none when the text is no phone number.
std::optional<QString> normalizeWhatsAppPhone(const QString &text);
// "+7 707 123 45 67" for a twelve-character "+7" number; any other text unchanged.
QString formatWhatsAppPhoneDisplay(const QString &phone);
