#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The two folders every subsystem finds its files under. Neither fails: a folder the platform cannot give is none,
// and each caller decides what to do without it.

// The application-support folder (made when missing, links resolved): caches, databases, books and models.
QCoro::Task<std::optional<QString>> getSupportPathOrNull();

// The program's own documents folder (ApplicationPaths::documentsDirectory), where the local box store keeps its
// files; never the person's Documents.
QCoro::Task<std::optional<QString>> getDocumentsPathOrNull();
