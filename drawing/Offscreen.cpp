#include "Offscreen.h"

#include <QGuiApplication>

#include <cstdio>

namespace drawing {

namespace {

// Qt's offscreen platform asks for a runtime directory that trilab-cli never uses, and warns
// where none is set (root shells, CI). Every other message still reaches standard error.
void QuietRuntimeDirWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QStandardPaths: ")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

OffscreenGui::OffscreenGui()
    : OffscreenGui([](int& argc, char** argv) { return std::make_unique<QGuiApplication>(argc, argv); })
{
}

OffscreenGui::OffscreenGui(MakeApplication make)
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "trilab-cli";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler(QuietRuntimeDirWarnings);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME"); // a desktop's theme plugin may want the display too
    app_ = make(argc, argv);
}

OffscreenGui::~OffscreenGui() = default;

} // namespace drawing
