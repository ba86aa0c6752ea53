#pragma once

#include "app/services/downloads/book_image_files.h"
#include "app/services/downloads/image_downloader.h"

#include <QFileInfo>
#include <QString>
#include <stdexcept>

// A book's pictures where the reader's downloader keeps them, under images/ by their local name; nothing is
// fetched, so a picture that is not there stays missing.
class FolderImageFiles final : public BookImageFiles {
public:
    explicit FolderImageFiles(QString bookDir)
        : m_bookDir(std::move(bookDir))
    {
    }
    QCoro::Task<bool> isImageDownloaded(QString source) override
    {
        co_return QFileInfo::exists(getLocalImagePath(source));
    }
    QString getLocalImagePath(const QString &source) override
    {
        return m_bookDir + QStringLiteral("/images/") + ImageDownloader::localImageName(source);
    }
    QCoro::Task<QString> downloadImage(QString) override
    {
        throw std::runtime_error("offline");
        co_return QString();
    }

private:
    QString m_bookDir;
};
