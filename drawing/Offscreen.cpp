#include "Offscreen.h"

#include <QApplication>

#include <cstdio>
#include <stdexcept>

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

OffscreenGui::OffscreenGui(Toolkit toolkit)
{
    if (QCoreApplication::instance()) {
        if (toolkit == Toolkit::Widgets && !qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw std::runtime_error("charts need a QApplication, and this process made another kind");
        return;
    }
    static int argc = 1;
    static char name[] = "trilab-cli";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler(QuietRuntimeDirWarnings);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME"); // a desktop's theme plugin may want the display too
    if (toolkit == Toolkit::Widgets)
        app_ = std::make_unique<QApplication>(argc, argv);
    else
        app_ = std::make_unique<QGuiApplication>(argc, argv);
}

OffscreenGui::~OffscreenGui() = default;

} // namespace drawing
