#include "engine/engine_view_controller.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QVBoxLayout>

EngineViewController::EngineViewController(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool EngineViewController::run()
{
    using Entry = void (*)(QWidget *);
    // App sits in lib/ beside bin/ in the build tree.
    const QString appDir = QCoreApplication::applicationDirPath();
    QLibrary library(appDir + QStringLiteral("/../lib/libApp.so"));
    auto entry = reinterpret_cast<Entry>(library.resolve("zelmoraAppMain"));
    if (!entry) {
        m_errorString = library.errorString();
        return false;
    }
    entry(this);
    return true;
}
