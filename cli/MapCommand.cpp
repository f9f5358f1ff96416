// trilab-cli map: where each method says inside, outside or fails, as a PNG.

#include "Command.h"
#include "Progress.h"
#include "analysis/Map.h"

#include <CLI/CLI.hpp>

#include <QGuiApplication>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

struct MapArgs {
    std::vector<std::string> triangle, origin, size;
    std::optional<std::string> output;
    std::optional<std::int32_t> zoom;
    std::string threads;
    std::optional<std::string> methods;
};

constexpr std::int64_t kPlaneLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kPlaneHigh = std::numeric_limits<std::int32_t>::max();

analysis::MapOptions Window(const MapArgs& a)
{
    analysis::MapOptions o;
    o.methods = a.methods ? MethodList(*a.methods) : analysis::TheFourTests();
    o.triangle = Coordinates<6>(a.triangle, "map");
    const auto& t = o.triangle;
    const std::int64_t minX = std::min({t[0], t[2], t[4]}), maxX = std::max({t[0], t[2], t[4]});
    const std::int64_t minY = std::min({t[1], t[3], t[5]}), maxY = std::max({t[1], t[3], t[5]});

    std::int64_t width = 0, height = 0;
    if (!a.size.empty()) {
        const auto s = Coordinates<2>(a.size, "--size");
        if (s[0] <= 0 || s[1] <= 0)
            throw UsageError("--size: width and height must be positive");
        width = s[0];
        height = s[1];
    } else {
        // The triangle with a margin of a tenth of its extent on each side.
        const std::int64_t margin = std::max<std::int64_t>(2, std::max(maxX - minX, maxY - minY) / 10);
        width = maxX - minX + 1 + 2 * margin;
        height = maxY - minY + 1 + 2 * margin;
    }
    if (a.zoom && *a.zoom <= 0)
        throw UsageError("--zoom: must be positive");
    const std::int64_t zoom =
        a.zoom ? *a.zoom : std::clamp<std::int64_t>(480 / std::max(width, height), 1, 16);
    if (width * zoom > analysis::kMaxPanelPixels || height * zoom > analysis::kMaxPanelPixels)
        throw UsageError("the picture would be " + std::to_string(width * zoom) + "x" +
                         std::to_string(height * zoom) + " pixels a panel (at most " +
                         std::to_string(analysis::kMaxPanelPixels) +
                         "); choose a smaller window with --origin and --size, or a smaller --zoom");

    std::int64_t originX = 0, originY = 0;
    if (!a.origin.empty()) {
        const auto p = Coordinates<2>(a.origin, "--origin");
        originX = p[0];
        originY = p[1];
        if (originX + width - 1 > kPlaneHigh || originY + height - 1 > kPlaneHigh)
            throw UsageError(std::string("the window ends beyond 2147483647: move --origin left or up") +
                             (a.size.empty() ? ", or give a smaller --size" : ", or make --size smaller"));
    } else {
        // Centred on the triangle, and shifted back into the plane at its edges.
        originX = std::clamp((minX + maxX + 1 - width) / 2, kPlaneLow, kPlaneHigh - width + 1);
        originY = std::clamp((minY + maxY + 1 - height) / 2, kPlaneLow, kPlaneHigh - height + 1);
    }
    o.originX = static_cast<std::int32_t>(originX);
    o.originY = static_cast<std::int32_t>(originY);
    o.width = static_cast<std::int32_t>(width);
    o.height = static_cast<std::int32_t>(height);
    o.zoom = static_cast<std::int32_t>(zoom);
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    // More panels share the memory that four of the largest would take.
    constexpr std::int64_t kMaxPixelsInAll =
        4 * std::int64_t{analysis::kMaxPanelPixels} * analysis::kMaxPanelPixels;
    const auto panels = static_cast<std::int64_t>(o.methods.size());
    if (panels * width * zoom * height * zoom > kMaxPixelsInAll)
        throw UsageError(
            "the picture would be " + std::to_string(panels) + " panels of " + std::to_string(width * zoom) +
            "x" + std::to_string(height * zoom) +
            " pixels, more than four of the largest; choose fewer --methods or a smaller window");
    return o;
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

/// Where the PNG goes, opened before any work so that a bad target costs nothing. A regular
/// file (new, or reached through symbolic links) is replaced atomically; a FIFO, a device or
/// any other special file is written into as it is, never replaced; "-" is standard output.
class OutputTarget {
public:
    OutputTarget(const std::string& path, const Streams& io) : path_(path)
    {
        if (path.empty())
            throw UsageError("-o: the output path is empty");
        if (path == "-") {
            if (io.outIsTerminal)
                throw UsageError("-o -: standard output is a terminal; redirect it, or give a file");
            toStdout_ = true;
            return;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode))
                throw UsageError("cannot write " + path + ": it is a directory");
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0)
                throw UsageError("cannot write " + path + ": " + ErrnoText(errno));
            return;
        }
        // QSaveFile renames over its target: resolve links so that the file they point to is
        // replaced and the links stay.
        char resolved[PATH_MAX];
        savePath_ = ::realpath(path.c_str(), resolved) ? QString::fromLocal8Bit(resolved)
                                                       : QString::fromLocal8Bit(path.c_str());
        // Opened once to find a bad target before any work; the probe's temporary file goes
        // with it, so that none exists while the picture is computed.
        QSaveFile probe(savePath_);
        if (!probe.open(QIODevice::WriteOnly))
            throw UsageError("cannot write " + path + ": " + probe.errorString().toStdString());
    }

    ~OutputTarget()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    /// The whole PNG; throws std::runtime_error with the system's reason on failure.
    void Write(const QByteArray& bytes, std::ostream& out)
    {
        if (toStdout_) {
            out.write(bytes.constData(), bytes.size()); // checked with the rest of standard output
            return;
        }
        if (!savePath_.isEmpty()) {
            const DeferInterrupts whileTheTemporaryFileExists;
            QSaveFile file(savePath_);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                throw std::runtime_error("cannot write " + path_ + ": " + file.errorString().toStdString());
            return;
        }
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n =
                ::write(fd_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error("cannot write " + path_ + ": " + ErrnoText(errno));
            done += n;
        }
        if (::close(std::exchange(fd_, -1)) != 0)
            throw std::runtime_error("cannot write " + path_ + ": " + ErrnoText(errno));
    }

    bool ToStdout() const { return toStdout_; }

private:
    std::string path_;
    bool toStdout_ = false;
    int fd_ = -1;
    QString savePath_; // a regular file, replaced atomically
};

// Qt's offscreen platform asks for a runtime directory that trilab-cli never uses, and warns
// where none is set (root shells, CI). Every other message still reaches standard error.
void QuietRuntimeDirWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QStandardPaths: ")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

int Map(const MapArgs& a, Streams io)
{
    const analysis::MapOptions o = Window(a);
    OutputTarget target(*a.output, io);

    std::unique_ptr<QGuiApplication> app;
    static int argc = 1;
    static char name[] = "trilab-cli";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qInstallMessageHandler(QuietRuntimeDirWarnings);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen"); // text needs fonts, not a display
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Drawn and encoded in memory first, so that a write error is the system's own, not the encoder's.
    QByteArray png;
    {
        Progress progress(io.err, io.errIsTerminal, "map", o.height);
        png = analysis::RenderMapPng(
            o, [&progress](std::size_t rows) { progress.Add(static_cast<std::int64_t>(rows)); });
    }
    target.Write(png, io.out);
    const QSize size = analysis::LayoutFor(o).image;

    // With the picture on standard output there is no room for the summary.
    if (!target.ToStdout())
        io.out << *a.output << ": " << size.width() << "x" << size.height() << " pixels, points ("
               << o.originX << "," << o.originY << ") to (" << std::int64_t{o.originX} + o.width - 1 << ","
               << std::int64_t{o.originY} + o.height - 1 << "), zoom " << o.zoom << "\n";
    return kExitOk;
}

} // namespace

CommandRun AddMapCommand(CLI::App& app)
{
    auto a = std::make_shared<MapArgs>();
    CLI::App* map =
        app.add_subcommand("map", "Draw where each method says inside, outside or fails, as a PNG");
    map->add_option("X1 Y1 X2 Y2 X3 Y3", a->triangle, "The triangle's vertices")
        ->type_name("INT")
        ->required()
        ->expected(6);
    map->add_option("-o,--output", a->output, "The PNG file to write, or - for standard output")
        ->type_name("FILE")
        ->required();
    map->add_option("--origin", a->origin, "X Y: the window's top-left point (default: around the triangle)")
        ->type_name("INT")
        ->expected(2);
    map->add_option("--size", a->size,
                    "W H: the window's size in points (default: the triangle and a margin)")
        ->type_name("INT")
        ->expected(2);
    map->add_option("--zoom", a->zoom,
                    "K: pixels per point, each way (default: to make a panel about 480 pixels)")
        ->type_name("K");
    map->add_option("--methods", a->methods, MethodsHelp("the four tests") + "; a panel each")
        ->type_name("LIST");
    map->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    return [a](Streams io) { return Map(*a, io); };
}

} // namespace cli
