#include "app/app_entry.h"

#include <QVBoxLayout>
#include <QWidget>

void zelmoraAppMain(QWidget *contentArea)
{
    auto *root = new QWidget(contentArea);
    root->setObjectName(QStringLiteral("rootWidget"));
    auto *layout = contentArea->layout() ? contentArea->layout() : new QVBoxLayout(contentArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
}
