#pragma once

#include "app/platform/files/file_dialogs.h"

#include <QList>
#include <deque>

// File dialogs that answer from a queue the test fills, and keep every request. An empty queue answers as a
// cancelled dialog.
class FakeFileDialogs final : public FileDialogs {
public:
    // One answer per dialog, in order: the chosen paths (empty: cancelled).
    std::deque<QStringList> answers;
    QList<OpenFileRequest> openRequests;
    QList<SaveFileRequest> saveRequests;

    QCoro::Task<std::optional<QString>> openFile(QWidget *, OpenFileRequest request) override
    {
        openRequests.append(request);
        const QStringList paths = next();
        if (paths.isEmpty())
            co_return std::nullopt;
        co_return paths.first();
    }

    QCoro::Task<QStringList> openFiles(QWidget *, OpenFileRequest request) override
    {
        openRequests.append(request);
        co_return next();
    }

    QCoro::Task<std::optional<QString>> saveFile(QWidget *, SaveFileRequest request) override
    {
        saveRequests.append(request);
        const QStringList paths = next();
        if (paths.isEmpty())
            co_return std::nullopt;
        co_return paths.first();
    }

private:
    QStringList next()
    {
        if (answers.empty())
            return {};
        QStringList paths = answers.front();
        answers.pop_front();
        return paths;
    }
};
