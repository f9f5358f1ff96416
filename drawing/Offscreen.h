#pragma once

// The toolkit for commands that draw: trilab-cli needs fonts, never a display.

#include <QGuiApplication>

#include <memory>

namespace drawing {

/// While it exists there is a QGuiApplication, made on the offscreen platform whatever the
/// environment names (a display platform without a display would abort the run). An existing
/// application, such as a test's, is used as it is. Qt's messages then go to standard error,
/// but for warnings about the runtime directory; a fatal one ends the process with status 1.
class OffscreenGui {
public:
    /// A QGuiApplication: enough for QPainter and fonts.
    OffscreenGui();
    ~OffscreenGui();
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

protected:
    /// Makes the application where none exists, after the platform is set.
    using MakeApplication = std::unique_ptr<QGuiApplication> (*)(int& argc, char** argv);
    explicit OffscreenGui(MakeApplication make);

private:
    std::unique_ptr<QGuiApplication> app_;
};

/// A QApplication, which charts need (they are graphics widgets); an existing application that
/// is not one is a std::runtime_error. Defined with the report, the part that links Qt Widgets,
/// so that the map's program does without it.
class OffscreenWidgets : public OffscreenGui {
public:
    OffscreenWidgets();
};

} // namespace drawing
