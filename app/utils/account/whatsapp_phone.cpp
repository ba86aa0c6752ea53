#include "app/utils/account/whatsapp_phone.h"

#include "app/utils/text/ecma_regex.h"

using namespace Qt::StringLiterals;

namespace {

// Separators people type inside a number: white space, hyphens and dashes, brackets, full stops, no-break spaces.
const EcmaRegex &separators()
{
    static const EcmaRegex pattern(uR"([\s\-\u2010-\u2015\(\)\.\u00A0]+)"_s, u"g"_s);
    return pattern;
}

const EcmaRegex &e164()
{
    static const EcmaRegex pattern(uR"(^\+[1-9][0-9]{7,14}$)"_s);
    return pattern;
}

const EcmaRegex &digitsOnly()
{
    static const EcmaRegex pattern(uR"(^[0-9]+$)"_s);
    return pattern;
}

// The "+7" form of what follows a "+": a trunk 8 or a doubled 7 typed after the plus is dropped.
QString completeInternational(const QString &candidate)
{
    const QString digits = candidate.mid(1);
    if (!digitsOnly().test(digits))
        return candidate;
    if (digits.size() == 11 && digits.startsWith(u"87"))
        return u"+7"_s + digits.mid(1);
    if (digits.size() == 12 && (digits.startsWith(u"787") || digits.startsWith(u"777")))
        return u"+7"_s + digits.mid(2);
    return candidate;
}

// The "+7" form of a number typed without a plus, or none.
std::optional<QString> completeLocal(const QString &text)
{
    if (text.size() == 12 && text.startsWith(u"787"))
        return u"+7"_s + text.mid(2);
    if (text.size() == 11 && text.startsWith(u'8'))
        return u"+7"_s + text.mid(1);
    if (text.size() == 11 && text.startsWith(u'7'))
        return u"+"_s + text;
    if (text.size() == 10 && text.startsWith(u'7'))
        return u"+7"_s + text;
    return std::nullopt;
}

} // namespace

std::optional<QString> normalizeWhatsAppPhone(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString compact = separators().replaceAll(trimmed, u""_s);
    if (compact.startsWith(u"00"))
        compact = u"+"_s + compact.mid(2);
    const std::optional<QString> candidate
        = compact.startsWith(u'+') ? std::optional<QString>(completeInternational(compact)) : completeLocal(compact);
    if (!candidate || !e164().test(*candidate))
        return std::nullopt;
    return candidate;
}

QString formatWhatsAppPhoneDisplay(const QString &phone)
{
    if (phone.size() != 12 || !phone.startsWith(u"+7"))
        return phone;
    return u"+7 %1 %2 %3 %4"_s.arg(phone.mid(2, 3), phone.mid(5, 3), phone.mid(8, 2), phone.mid(10, 2));
}
