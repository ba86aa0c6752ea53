#pragma once

#include <QString>

// Where a test finds the checkout's files and what the build wrote. Only test_paths.cpp knows these folders, so
// no other test source depends on where the checkout lies (and checkouts side by side share compiled objects).
namespace testPaths {

// A file of the checkout: source(u"assets/runtime/r6_zaze2kz_ctc.gz"_s).
QString source(const QString &relative);
// A file the build wrote: build(u"bin/zelmora-tool"_s).
QString build(const QString &relative);
// A committed fixture under tests/data.
QString testData(const QString &relative);

} // namespace testPaths
