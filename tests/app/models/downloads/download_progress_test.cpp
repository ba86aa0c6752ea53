/*
 * Fixes the text form, equality and hash of DownloadProgress, a plain value built with designated
 * initialisers. Fields left out of an initialiser keep their defaults, which the expected texts
 * spell out: zero progress, false flags and null for unset optionals.
 */
#include "app/models/downloads/download_progress.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DownloadProgress, TextFormNamesEveryField)
{
    EXPECT_EQ((DownloadProgress {.progress = 0.5, .bytesDownloaded = 512, .totalBytes = 1024}).toString(),
        u"DownloadProgress{progress: 0.5, isComplete: false, hasError: false, errorMessage: null, "
        "bytesDownloaded: 512, totalBytes: 1024}"_s);
    // Whole progress values keep their decimal, printed as 1.0 and not 1.
    EXPECT_EQ((DownloadProgress {.progress = 1.0, .isComplete = true}).toString(),
        u"DownloadProgress{progress: 1.0, isComplete: true, hasError: false, errorMessage: null, "
        "bytesDownloaded: null, totalBytes: null}"_s);
    EXPECT_EQ((DownloadProgress {.hasError = true, .errorMessage = u"所有下载尝试都失败"_s}).toString(),
        u"DownloadProgress{progress: 0.0, isComplete: false, hasError: true, errorMessage: 所有下载尝试都失败, "
        "bytesDownloaded: null, totalBytes: null}"_s);
}

TEST(DownloadProgress, EqualValuesHashAlike)
{
    const DownloadProgress half {.progress = 0.5, .bytesDownloaded = 512, .totalBytes = 1024};
    EXPECT_EQ(half, (DownloadProgress {.progress = 0.5, .bytesDownloaded = 512, .totalBytes = 1024}));
    EXPECT_EQ(qHash(half), qHash(DownloadProgress {.progress = 0.5, .bytesDownloaded = 512, .totalBytes = 1024}));
    // 0.0 and -0.0 compare equal although their bits differ. Equal keys must hash alike or a QHash
    // lookup could miss them, so the hash cannot be taken from the raw bits.
    EXPECT_EQ(qHash(DownloadProgress {.progress = 0.0}), qHash(DownloadProgress {.progress = -0.0}));
    // Each entry departs from half in its flags, texts or numbers, so a field dropped from
    // operator== shows up here.
    const DownloadProgress differing[] = {
        {.progress = 0.25, .bytesDownloaded = 512, .totalBytes = 1024},
        {.progress = 0.5, .isComplete = true, .bytesDownloaded = 512, .totalBytes = 1024},
        {.progress = 0.5, .bytesDownloaded = 512},
        {.progress = 0.5, .totalBytes = 1024},
        {.progress = 0.5, .hasError = true, .errorMessage = u"x"_s, .bytesDownloaded = 512, .totalBytes = 1024},
    };
    for (const DownloadProgress &other : differing)
        EXPECT_NE(half, other) << other.toString().toStdString();
}
