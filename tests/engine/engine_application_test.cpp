#include "engine/engine_application.h"

#include <QProcess>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/eval.h>
}

// In whatever locale the process runs, the C library and FFmpeg's expression parser write and read a point.
TEST(EngineApplicationNumbers, TheCLibraryWritesAndReadsAPoint)
{
    char written[16];
    std::snprintf(written, sizeof written, "%.2f", 1.5);
    EXPECT_STREQ(written, "1.50");
    char *end = nullptr;
    EXPECT_EQ(std::strtod("0.25", &end), 0.25);
    EXPECT_STREQ(end, "");
    double value = 0;
    EXPECT_EQ(av_expr_parse_and_eval(
                  &value, "(2.5)*2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
        0);
    EXPECT_EQ(value, 5.0);
}

// Fixed fault: the application object left the C library in the desktop's locale, where kk_KZ and ru_RU write
// "1,50" and FFmpeg's filters, parsed in the program's own process, refuse "1.5". The test above runs again in a
// process of its own started on a Kazakh desktop, whatever the suite's own locale.
TEST(EngineApplicationNumbers, AKazakhDesktopKeepsThePoint)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("kk_KZ.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("kk_KZ.UTF-8"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=EngineApplicationNumbers.TheCLibraryWritesAndReadsAPoint")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
