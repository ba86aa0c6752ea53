#include "engine/engine_view_controller.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    QMainWindow window;
    auto *controller = new EngineViewController(&window);
    window.setCentralWidget(controller);
    if (!controller->run())
        std::fprintf(stderr, "[Zelmora] %s\n", qPrintable(controller->errorString()));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
