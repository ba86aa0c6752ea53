#include "app/app_entry.h"

#include "app/storage/content_cache_setup.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

void zelmoraAppMain(const AppLaunch &launch)
{
    ContentCacheSetup::setHostMessenger(launch.messenger);
    QWidget *contentArea = launch.contentArea;
    auto *root = new QWidget(contentArea);
    root->setObjectName(QStringLiteral("rootWidget"));
    QLayout *layout = contentArea->layout() ? contentArea->layout() : new QVBoxLayout(contentArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
}
