/*
 * Has the base class make a QApplication, then checks what the process holds.
 */
#include "Offscreen.h"

#include <QApplication>

#include <stdexcept>

namespace drawing {

OffscreenWidgets::OffscreenWidgets()
    : OffscreenGui([](int& argc, char** argv) -> std::unique_ptr<QGuiApplication> {
          return std::make_unique<QApplication>(argc, argv);
      })
{
    // The base skips the maker when an application already exists, which may be a plain
    // QGuiApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("charts need a QApplication, and this process made another kind");
}

} // namespace drawing
