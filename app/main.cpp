/*
 * Starts the windowed program: it refuses to start without a display, then builds the system
 * services, the conversion pipeline on their platform and the main window fed the pipeline's
 * stages, attaches the window to the pipeline, loads and shows it, and runs Qt's event loop to its
 * end.
 */
#include "app/Form1.h"
#include "app/SystemServices.h"
#include "convert/ConversionPipeline.h"

#include <cstdio>
#include <cstdlib>
#include <QApplication>

namespace {

bool displayAvailable()
{
    // A variable that is set but empty counts as unset.
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    if (!displayAvailable()) {
        std::fputs("pressling: no display available (DISPLAY is not set); start it from a "
                   "desktop session or under Xvfb.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pressling"));
    QApplication::setApplicationVersion(QStringLiteral(PRESSLING_VERSION));

    SystemServices services;
    ConversionPipeline pipeline(services.platform());
    Form1 window(services.platform(), pipeline.stages());
    pipeline.attachWindow(window);
    window.load();
    window.show();
    return app.exec();
}
