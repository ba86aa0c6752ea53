/*
 * Runs tables of named texts through one shared sanitizer and compares the result with the exact
 * expected string. sanitizeDiagnosticText masks the sensitive part and keeps the rest,
 * sanitizeUserVisibleError gives up the whole text for a fallback sentence when something
 * sensitive remains, and sanitizePotentialUserVisibleText first asks whether the text looks like
 * an error. The sanitizer is constant, so the tests share no changing state and can run in any
 * order.
 */
#include "app/utils/errors/diagnostic_sanitizer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const DiagnosticSanitizer sanitizer {u"https://api.zelmora.kz"_s};
// Must equal the sanitizer's own default sentence, since the rows below pass no fallback of their
// own.
const QString fallback = u"Қате пайда болды. Сәлден кейін қайта көріңіз."_s;

} // namespace

TEST(DiagnosticSanitizer, MasksAddressesPathsAndConnectionStrings)
{
    const struct {
        const char *name;
        QString text;
        QString expected;
    } rows[] = {
        {"urlOnIpv4WithPort", u"GET HTTP://10.0.0.5:8080/api/x failed"_s, u"GET https://api.zelmora.kz/api/x failed"_s},
        {"urlOnIpv4", u"see https://1.2.3.4/y"_s, u"see https://api.zelmora.kz/y"_s},
        {"bareIpv4WithPort", u"db at 192.168.1.20:5432, down"_s, u"db at [server], down"_s},
        {"bareIpv4", u"host 8.8.8.8"_s, u"host [server]"_s},
        {"fiveNumbersAreNoAddress", u"v 1.2.3.4.5"_s, u"v 1.2.3.4.5"_s},
        {"outOfRangeIsNoAddress", u"999.1.1.1"_s, u"999.1.1.1"_s},
        {"versionIsNoAddress", u"версия 1.2.3"_s, u"версия 1.2.3"_s},
        {"serverPath", u"at /app/src/Service.cs: line 4"_s, u"at [server path]: line 4"_s},
        {"serverPathAnyCase", u"open /HOME/u/f.txt, denied"_s, u"open [server path], denied"_s},
        {"usrLocalTakesTheClosingBracket", u"(/usr/local/lib/x.so)"_s, u"([server path]"_s},
        {"pathAfterLetterIsKept", u"a/var/x and /etc/passwd"_s, u"a/var/x and /etc/passwd"_s},
        {"bareRootWordIsKept", u"/tmp alone"_s, u"/tmp alone"_s},
        {"connectionString", u"err Server=db1;Database=x;User Id=sa;Password=p;Timeout=3"_s,
            u"err [server connection];Timeout=3"_s},
        {"dataSource", u"data source = srv\nnext"_s, u"[server connection]\nnext"_s},
        {"kazakhWordsKept", u"Жүктеу сәтсіз аяқталды: қате"_s, u"Жүктеу сәтсіз аяқталды: қате"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizer.sanitizeDiagnosticText(row.text), row.expected);
    }
    // QString compares a null and an empty text as equal, so the isNull() check below is needed to
    // tell them apart.
    EXPECT_EQ(sanitizer.sanitizeDiagnosticText(QString()), u""_s);
    EXPECT_FALSE(sanitizer.sanitizeDiagnosticText(QString()).isNull());
    // Blank text comes back untouched here, while sanitizeUserVisibleError trims what it returns.
    EXPECT_EQ(sanitizer.sanitizeDiagnosticText(u"  \n"_s), u"  \n"_s);
}

// Prefixes are dropped before the length is judged: "Exception: " plus 315 letters is 326 units,
// yet it passes the limit of 320. An IPv4 web address is rebased and may be shown, but a bare
// address, a server folder or a connection string costs the whole text.
TEST(DiagnosticSanitizer, UserVisibleErrorsShowOnlySafeTexts)
{
    // One unit past the limit; the row with 320 units pins the other side.
    const QString longText = QString(321, u'ы');
    const struct {
        const char *name;
        QString text;
        QString expected;
    } rows[] = {
        {"exceptionPrefix", u"Exception:  \t Кітап табылмады"_s, u"Кітап табылмады"_s},
        {"bothPrefixes", u"Exception: HttpException: Connection closed"_s, u"Connection closed"_s},
        {"prefixIsCaseSensitive", u"exception: x"_s, u"exception: x"_s},
        {"empty", u""_s, fallback},
        {"onlyPrefix", u"Exception:"_s, fallback},
        {"onlyPrefixAndSpace", u"Exception:   "_s, fallback},
        {"serverPath", u"Error at /app/src/Service.cs"_s, fallback},
        {"urlOnIpv4IsRebased", u"Cannot reach http://10.0.0.5:8080/api/books"_s,
            u"Cannot reach https://api.zelmora.kz/api/books"_s},
        {"bareIpv4", u"Host 192.168.1.20 is down"_s, fallback},
        {"connectionString", u"Server=db;Database=x;Password=1"_s, fallback},
        {"stackTrace", u"Oops. Stack trace: at x"_s, fallback},
        {"socketException", u"SocketException: refused"_s, fallback},
        {"connectionStringWords", u"bad connection string"_s, fallback},
        {"homeFolder", u"see /home/"_s, fallback},
        {"appFolderInUrl", u"https://api.zelmora.kz/app/x"_s, fallback},
        {"longText", longText, fallback},
        {"exactly320", QString(320, u'ы'), QString(320, u'ы')},
        {"longOnlyBeforeMasking", u"Exception: "_s + QString(315, u'ы'), QString(315, u'ы')},
        {"plainKazakh", u"  Құпия сөз қате  "_s, u"Құпия сөз қате"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizer.sanitizeUserVisibleError(row.text), row.expected);
    }
    EXPECT_EQ(sanitizer.sanitizeUserVisibleError(u"Host 1.2.3.4"_s, u"Басқа"_s), u"Басқа"_s);
}

TEST(DiagnosticSanitizer, OnlyTextsThatLookLikeErrorsAreFiltered)
{
    const struct {
        const char *name;
        QString text;
        QString expected;
    } rows[] = {
        {"labelWithAddressKept", u"Сервер 10.0.0.1"_s, u"Сервер 10.0.0.1"_s},
        {"plainLabel", u"Кітаптар"_s, u"Кітаптар"_s},
        {"emptyLabel", u""_s, u""_s},
        {"kazakhErrorWord", u"Қате: 10.0.0.1"_s, fallback},
        {"englishErrorWord", u"ERROR: /home/x/y"_s, fallback},
        {"failedWord", u"Upload FAILED at 1.2.3.4"_s, fallback},
        {"unsuccessfulKept", u"  Жүктеу сәтсіз  "_s, u"Жүктеу сәтсіз"_s},
        {"couldNotWord", u"Ашу мүмкін болмады: /var/data/x"_s, fallback},
        {"serverErrorWords", u"Сервер қатесі (Server=db)"_s, fallback},
        {"exceptionWord", u"Exception: Желі жоқ"_s, u"Желі жоқ"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizer.sanitizePotentialUserVisibleText(row.text), row.expected);
    }
}
