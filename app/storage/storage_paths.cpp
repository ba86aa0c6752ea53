/*
 * Turns two platform folder lookups into optionals, where an empty path and an exception both mean
 * no folder.
 */
#include "app/storage/storage_paths.h"

#include "engine/application_paths.h"

QCoro::Task<std::optional<QString>> getSupportPathOrNull()
{
    // Set only from a non-empty path, so callers need not test for an empty text.
    std::optional<QString> path;
    try {
        if (QString support = ApplicationPaths::supportDirectory(); !support.isEmpty())
            path = std::move(support);
    } catch (...) {
        // Any failure is the same as no folder.
    }
    co_return path;
}

QCoro::Task<std::optional<QString>> getDocumentsPathOrNull()
{
    std::optional<QString> path;
    try {
        if (QString documents = ApplicationPaths::documentsDirectory(); !documents.isEmpty())
            path = std::move(documents);
    } catch (...) {
    }
    co_return path;
}
