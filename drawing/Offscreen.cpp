#include "Offscreen.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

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

// Fontconfig reports a configuration it cannot load (a FONTCONFIG_FILE that is not one) on
// standard error and goes on with its defaults, drawing the same picture: noise on a run that
// succeeds. Standard error is held in a temporary file while the fonts are first loaded, and
// every line but Fontconfig's is passed on. Nothing else runs yet, so nothing else is delayed.
class FontconfigQuiet {
public:
    FontconfigQuiet()
    {
        std::fflush(stderr);
        held_ = std::tmpfile();
        saved_ = held_ ? ::dup(STDERR_FILENO) : -1;
        if (saved_ >= 0 && ::dup2(::fileno(held_), STDERR_FILENO) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
    }
    ~FontconfigQuiet()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            PassOn();
        }
        if (held_)
            std::fclose(held_);
    }
    FontconfigQuiet(const FontconfigQuiet&) = delete;
    FontconfigQuiet& operator=(const FontconfigQuiet&) = delete;

private:
    void PassOn()
    {
        std::rewind(held_);
        std::string text;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, held_)) > 0;)
            text.append(buffer, got);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
            const std::string_view line = std::string_view(text).substr(start, end - start);
            if (!line.starts_with("Fontconfig "))
                std::fwrite(line.data(), 1, line.size(), stderr);
            start = end;
        }
        std::fflush(stderr);
    }

    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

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
    const FontconfigQuiet quiet;
    app_ = make(argc, argv);
    QFontDatabase::families(); // loads the fonts now, while Fontconfig's lines are held
}

OffscreenGui::~OffscreenGui() = default;

} // namespace drawing
