#include "Offscreen.h"

#include "RuntimeDirWarning.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace drawing {

namespace {

// Where Qt's messages are written: standard error, or the descriptor it is saved in while it is
// held (below).
std::atomic<int> messagesFd{STDERR_FILENO};

void WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return; // nowhere left to say it
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

// Fontconfig reports a configuration it cannot load (a FONTCONFIG_FILE that is not one) on
// standard error and goes on with its defaults, drawing the same picture: noise on a run that
// succeeds. Standard error is held in a temporary file while the fonts are first loaded, and
// every line but Fontconfig's is passed on. Nothing else runs yet, so nothing else is delayed.
// Qt's own messages do not wait: they are written past the hold, where they are seen even if the
// run ends before it.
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
        if (saved_ >= 0) {
            messagesFd = saved_;
            holding_ = this;
        }
    }
    ~FontconfigQuiet()
    {
        End();
        if (held_)
            std::fclose(held_);
    }
    FontconfigQuiet(const FontconfigQuiet&) = delete;
    FontconfigQuiet& operator=(const FontconfigQuiet&) = delete;

    /// Gives standard error back and passes on what it held, now: for a run that ends at once.
    static void EndHolding()
    {
        if (holding_)
            holding_->End();
    }

private:
    void End()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        messagesFd = STDERR_FILENO;
        holding_ = nullptr;
        ::close(saved_);
        saved_ = -1;
        PassOn();
    }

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
                WriteAll(STDERR_FILENO, line);
            start = end;
        }
    }

    static inline FontconfigQuiet* holding_ = nullptr; // the fonts load on one thread, before any other
    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

// Qt's offscreen platform asks for a runtime directory that trilab-cli never uses, and warns
// where none is set (root shells, CI). Every other message reaches standard error, held or not.
// A fatal one ends the run as any failed run ends, with status 1, rather than by an abort.
void PassOnQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (IsRuntimeDirectoryWarning(type, message))
        return;
    std::string line = message.toLocal8Bit().toStdString();
    while (line.ends_with('\n')) // some of Qt's end in one, some do not
        line.pop_back();
    line += '\n';
    if (type == QtFatalMsg) {
        FontconfigQuiet::EndHolding();
        WriteAll(STDERR_FILENO, "trilab-cli: " + line);
        std::_Exit(1);
    }
    WriteAll(messagesFd, line);
}

// Qt looks into the session's runtime directory, and creates it where it is missing: a name
// that is not an existing folder left a folder in the current one (a relative name) or a
// critical message on a run that succeeds (one that cannot be made). trilab-cli uses no such
// folder; without the variable Qt takes its default.
void ForgetUnusableRuntimeDir()
{
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    std::error_code error;
    if (!dir.isEmpty() && (!dir.startsWith('/') || !std::filesystem::is_directory(dir.constData(), error)))
        qunsetenv("XDG_RUNTIME_DIR");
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
    qInstallMessageHandler(PassOnQtMessages);
    ForgetUnusableRuntimeDir();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME"); // a desktop's theme plugin may want the display too
    const FontconfigQuiet quiet;
    app_ = make(argc, argv);
    QFontDatabase::families(); // loads the fonts now, while Fontconfig's lines are held
}

OffscreenGui::~OffscreenGui() = default;

} // namespace drawing
