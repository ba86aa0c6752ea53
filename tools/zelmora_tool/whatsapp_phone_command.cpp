// zelmora-tool whatsapp-phone: how WhatsApp sign-in reads a typed phone number.
#include "app/utils/account/whatsapp_phone.h"
#include "tool_command.h"

#include <QStringList>
#include <cstdio>

namespace {
// Exit status 2 means no argument was given, 1 that the text is not a phone number, and 0 that
// both forms were printed.
int runWhatsAppPhone(const std::vector<std::string> &args)
{
    if (args.empty()) {
        std::fputs("whatsapp-phone: give the number as typed\n", stderr);
        return 2;
    }
    // An unquoted "8 707 123 45 67" arrives as several arguments: they are one number.
    QStringList words;
    for (const std::string &arg : args)
        words.append(QString::fromStdString(arg));
    const QString typed = words.join(u' ');
    const std::optional<QString> phone = normalizeWhatsAppPhone(typed);
    if (!phone) {
        // The temporary byte array lives until the end of the full expression, so the pointer from
        // constData() stays valid throughout the call; the printf below relies on the same rule.
        std::fprintf(stderr, "whatsapp-phone: \"%s\" is not a phone number\n", typed.toUtf8().constData());
        return 1;
    }
    std::printf("E.164:   %s\ndisplay: %s\n", phone->toUtf8().constData(),
        formatWhatsAppPhoneDisplay(*phone).toUtf8().constData());
    return 0;
}

const ToolCommand whatsAppPhoneCommand("whatsapp-phone", "whatsapp-phone TEXT",
    "The E.164 and display forms of a phone number as WhatsApp sign-in reads it, or that it is no number.", {},
    runWhatsAppPhone);
} // namespace
