#pragma once

// The toolkit for commands that draw: trilab-cli needs fonts, never a display.

#include <QGuiApplication>

#include <memory>

namespace drawing {

/// While it exists there is a QGuiApplication, made on the offscreen platform whatever the
/// environment names (a display platform without a display would abort the run). An existing
/// application, such as a test's, is used as it is.
class OffscreenGui {
public:
    /// Gui: enough for QPainter and fonts. Widgets: a QApplication, which charts need (they are
    /// graphics widgets); an existing application that is not one is a std::runtime_error.
    enum class Toolkit { Gui, Widgets };

    explicit OffscreenGui(Toolkit toolkit = Toolkit::Gui);
    ~OffscreenGui();
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

private:
    std::unique_ptr<QGuiApplication> app_;
};

} // namespace drawing
