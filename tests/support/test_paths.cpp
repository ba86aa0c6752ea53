/*
 * Puts a folder fixed at compile time before the relative path; nothing checks that the result
 * exists.
 */
#include "tests/support/test_paths.h"

namespace testPaths {

QString source(const QString &relative)
{
    return QStringLiteral(ZELMORA_SOURCE_DIR "/") + relative;
}

QString build(const QString &relative)
{
    return QStringLiteral(ZELMORA_TEST_BUILD_DIR "/") + relative;
}

QString testData(const QString &relative)
{
    return QStringLiteral(ZELMORA_TEST_DATA_DIR "/") + relative;
}

} // namespace testPaths
