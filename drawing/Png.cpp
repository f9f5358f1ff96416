#include "Png.h"

#include "analysis/Threads.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace drawing {

using analysis::WithThreads;

namespace {

// Rows per band. The bands, not the threads, decide where the compressed stream restarts, so the
// file does not depend on the number of threads; a band is large enough that the restarts cost
// little in size.
constexpr int kBandRows = 64;
constexpr std::size_t kMaxPalette = 256;

// A small set of colours, as an open-addressed table: a band of the map has a handful of them.
class ColourTable {
public:
    /// The value added with the colour, or -1 when it was never added.
    int Find(QRgb colour) const
    {
        for (std::size_t i = Hash(colour);; i = (i + 1) % kSlots) {
            if (!used_[i])
                return -1;
            if (keys_[i] == colour)
                return values_[i];
        }
    }
    /// Adds a colour not yet in the table; at most 257 fit.
    void Add(QRgb colour, int value)
    {
        std::size_t i = Hash(colour);
        while (used_[i])
            i = (i + 1) % kSlots;
        used_[i] = true;
        keys_[i] = colour;
        values_[i] = value;
    }

private:
    static constexpr std::size_t kSlots = 1024; // at most 257 entries: never more than a quarter full
    static std::size_t Hash(QRgb colour) { return (colour * 0x9E3779B1u) >> 22; }
    std::array<QRgb, kSlots> keys_{};
    std::array<int, kSlots> values_{};
    std::array<bool, kSlots> used_{};
};

// The colours of a band in the order they first appear, up to one more than a palette holds.
std::vector<QRgb> ColoursOf(const QImage& band)
{
    std::vector<QRgb> colours;
    ColourTable seen;
    const int width = band.width();
    for (int y = 0; y < band.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        QRgb last = 0;
        bool any = false;
        for (int x = 0; x < width; ++x) {
            const QRgb colour = row[x] | 0xff000000u;
            if (any && colour == last)
                continue; // runs are the rule in the map
            any = true;
            last = colour;
            if (seen.Find(colour) >= 0)
                continue;
            seen.Add(colour, 0);
            colours.push_back(colour);
            if (colours.size() > kMaxPalette)
                return colours;
        }
    }
    return colours;
}

void Put32(QByteArray& out, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

void PutChunk(QByteArray& out, const char (&type)[5], std::string_view data)
{
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.append(type, 4);
    out.append(data.data(), static_cast<qsizetype>(data.size()));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty()) // crc32_z answers its initial value for no buffer
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
    Put32(out, static_cast<std::uint32_t>(crc));
}

// One band's rows, filtered and deflated as a piece of the image's zlib stream.
struct Band {
    std::vector<unsigned char> deflated;
    uLong adler = 1;       // of the band's filtered rows
    std::size_t bytes = 0; // filtered rows, before compression
};

// A thread's compressor and buffers, reused from band to band: fresh ones for each band cost more
// in page faults and clearing than the compression itself.
class Deflater {
public:
    Deflater()
    {
        // The fastest level: on large maps a slower one costs more than the picture itself.
        if (deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    /// Room for a band's filtered rows.
    unsigned char* Rows(std::size_t bytes)
    {
        if (rows_.size() < bytes)
            rows_.resize(bytes);
        return rows_.data();
    }

    /// The rows as raw deflate blocks that the next band's blocks can follow: each band starts
    /// with an empty history, so that bands compress independently, and only the last one ends
    /// the stream.
    std::vector<unsigned char> Deflate(std::size_t bytes, bool last)
    {
        if (deflateReset(&z_) != Z_OK)
            throw std::runtime_error("cannot compress the picture");
        const std::size_t bound = deflateBound(&z_, bytes) + 16;
        if (out_.size() < bound)
            out_.resize(bound);
        z_.next_in = rows_.data();
        z_.avail_in = static_cast<uInt>(bytes);
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        const int status = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (status != (last ? Z_STREAM_END : Z_OK) || z_.avail_in != 0)
            throw std::runtime_error("cannot compress the picture");
        return std::vector<unsigned char>(out_.data(), out_.data() + (out_.size() - z_.avail_out));
    }

private:
    z_stream z_{};
    std::vector<unsigned char> rows_, out_;
};

// A band on its way through: drawn, its colours numbered in the palette, compressed.
struct Piece {
    int band = 0;
    std::unique_ptr<uchar[]> buffer;
    QImage pixels; // on the buffer
    std::vector<QRgb> colours;
    ColourTable indexOf; // the band's colours' places in the palette
};

// The bands' pixel buffers, reused: a fresh one for each band, larger than malloc keeps in its
// heap, would be mapped and faulted in page by page every time.
class BufferPool {
public:
    explicit BufferPool(std::size_t bytes) : bytes_(bytes) {}

    std::unique_ptr<uchar[]> Take()
    {
        const std::lock_guard lock(mutex_);
        if (spare_.empty())
            return std::make_unique_for_overwrite<uchar[]>(bytes_);
        auto buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }

    void GiveBack(std::unique_ptr<uchar[]> buffer)
    {
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(buffer));
    }

private:
    std::size_t bytes_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<uchar[]>> spare_;
};

// Numbers the piece's colours in the palette, which grows in the order they first appear;
// false where the palette is full before the piece's colours are all in it.
bool NumberColours(Piece& piece, std::vector<QRgb>& palette, ColourTable& paletteIndex)
{
    for (const QRgb colour : piece.colours) {
        int index = paletteIndex.Find(colour);
        if (index < 0) {
            if (palette.size() == kMaxPalette)
                return false;
            index = static_cast<int>(palette.size());
            paletteIndex.Add(colour, index);
            palette.push_back(colour);
        }
        piece.indexOf.Add(colour, index);
    }
    return true;
}

// The piece's rows, each with filter 0 (none), as palette indices or as RGB: the map's flat
// areas compress well without, and choosing a filter per row is what made the general encoder
// slow.
void FilterRows(const Piece& piece, bool indexed, unsigned char* out)
{
    const QImage& pixels = piece.pixels;
    const int width = pixels.width();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        *out++ = 0;
        if (indexed) {
            QRgb last = row[0] | 0xff000000u;
            auto index = static_cast<unsigned char>(piece.indexOf.Find(last));
            for (int x = 0; x < width; ++x) {
                const QRgb colour = row[x] | 0xff000000u;
                if (colour != last) {
                    last = colour;
                    index = static_cast<unsigned char>(piece.indexOf.Find(colour));
                }
                *out++ = index;
            }
        } else {
            for (int x = 0; x < width; ++x) {
                *out++ = static_cast<unsigned char>(qRed(row[x]));
                *out++ = static_cast<unsigned char>(qGreen(row[x]));
                *out++ = static_cast<unsigned char>(qBlue(row[x]));
            }
        }
    }
}

// The picture's bands, drawn, numbered and compressed in a pipeline: drawing and compressing in
// parallel, the palette and the late painter band by band in order.
class BandEncoder {
public:
    BandEncoder(QSize size, const BandPainter& draw, const LateBandPainter& late)
        : width_(size.width()),
          height_(size.height()),
          bands_((height_ + kBandRows - 1) / kBandRows),
          draw_(draw),
          late_(late),
          buffers_(static_cast<std::size_t>(width_) * sizeof(QRgb) * kBandRows),
          encoded_(static_cast<std::size_t>(bands_))
    {
    }

    /// Encodes every band, indexed or as RGB; indexed, false where the picture has more colours
    /// than a palette holds.
    bool Encode(bool indexed)
    {
        indexed_ = indexed;
        palette_.clear();
        paletteIndex_ = ColourTable();
        tooManyColours_ = false;
        next_ = 0;
        rowBytes_ = 1 + static_cast<std::size_t>(width_) * (indexed ? 1 : 3);
        tbb::parallel_pipeline(
            static_cast<std::size_t>(2 * tbb::this_task_arena::max_concurrency()),
            tbb::make_filter<void, Token>(tbb::filter_mode::serial_in_order,
                                          [this](tbb::flow_control& control) { return Start(control); }) &
                tbb::make_filter<Token, Token>(tbb::filter_mode::parallel,
                                               [this](Token piece) { return Draw(std::move(piece)); }) &
                tbb::make_filter<Token, Token>(tbb::filter_mode::serial_in_order,
                                               [this](Token piece) { return Number(std::move(piece)); }) &
                tbb::make_filter<Token, void>(tbb::filter_mode::parallel,
                                              [this](Token piece) { Compress(std::move(piece)); }));
        return !tooManyColours_;
    }

    /// In the order the colours first appear, band by band.
    const std::vector<QRgb>& Palette() const { return palette_; }
    const std::vector<Band>& Encoded() const { return encoded_; }

private:
    using Token = std::shared_ptr<Piece>;

    Token Start(tbb::flow_control& control)
    {
        if (next_ == bands_ || tooManyColours_) {
            control.stop();
            return Token();
        }
        auto piece = std::make_shared<Piece>();
        piece->band = next_++;
        return piece;
    }

    Token Draw(Token piece)
    {
        const int top = piece->band * kBandRows;
        piece->buffer = buffers_.Take();
        piece->pixels = QImage(piece->buffer.get(), width_, std::min(kBandRows, height_ - top),
                               static_cast<qsizetype>(width_) * static_cast<qsizetype>(sizeof(QRgb)),
                               QImage::Format_RGB32);
        draw_(piece->pixels, top);
        if (indexed_)
            piece->colours = ColoursOf(piece->pixels);
        return piece;
    }

    Token Number(Token piece)
    {
        // Every band above has been through the stage before, so it has been drawn.
        if (late_ && late_(piece->pixels, piece->band * kBandRows) && indexed_)
            piece->colours = ColoursOf(piece->pixels);
        if (!NumberColours(*piece, palette_, paletteIndex_))
            tooManyColours_ = true;
        return piece;
    }

    void Compress(Token piece)
    {
        // The image on the buffer goes first, then the buffer back to the spares (or, if
        // anything throws, with the piece).
        auto release = [&] {
            piece->pixels = QImage();
            buffers_.GiveBack(std::move(piece->buffer));
        };
        if (tooManyColours_) {
            release();
            return;
        }
        Deflater& deflater = deflaters_.local();
        const std::size_t bytes = rowBytes_ * static_cast<std::size_t>(piece->pixels.height());
        FilterRows(*piece, indexed_, deflater.Rows(bytes));
        Band& b = encoded_[static_cast<std::size_t>(piece->band)];
        b.bytes = bytes;
        b.adler = adler32_z(1, deflater.Rows(bytes), bytes);
        b.deflated = deflater.Deflate(bytes, piece->band == bands_ - 1);
        release();
    }

    const int width_, height_, bands_;
    const BandPainter& draw_;
    const LateBandPainter& late_;
    BufferPool buffers_;
    tbb::enumerable_thread_specific<Deflater> deflaters_;
    std::vector<Band> encoded_;
    std::vector<QRgb> palette_;
    ColourTable paletteIndex_;
    std::atomic<bool> tooManyColours_ = false;
    int next_ = 0;
    bool indexed_ = true;
    std::size_t rowBytes_ = 0;
};

// The header, and the palette where the picture has one.
void PutHeader(QByteArray& png, QSize size, const std::vector<QRgb>* palette)
{
    QByteArray header;
    Put32(header, static_cast<std::uint32_t>(size.width()));
    Put32(header, static_cast<std::uint32_t>(size.height()));
    header.append(8);               // bits per sample
    header.append(palette ? 3 : 2); // colour type: palette or RGB
    header.append(3, 0);            // deflate, adaptive filtering, no interlace
    PutChunk(png, "IHDR", std::string_view(header.constData(), static_cast<std::size_t>(header.size())));
    if (palette) {
        std::string colours;
        for (const QRgb c : *palette)
            colours +=
                {static_cast<char>(qRed(c)), static_cast<char>(qGreen(c)), static_cast<char>(qBlue(c))};
        PutChunk(png, "PLTE", colours);
    }
}

// One zlib stream in one chunk: its header, the bands' blocks in order, and the checksum of all
// the rows, appended piece by piece rather than copied into one buffer first.
void PutImageData(QByteArray& png, const std::vector<Band>& encoded)
{
    const char zlibHeader[2] = {0x78, 0x01}; // deflate with a 32 KB window, fastest level
    uLong adler = 1;
    std::size_t length = sizeof zlibHeader + 4;
    for (const Band& b : encoded) {
        length += b.deflated.size();
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.bytes));
    }
    png.reserve(png.size() + static_cast<qsizetype>(length) + 24);
    Put32(png, static_cast<std::uint32_t>(length));
    const qsizetype dataStart = png.size();
    png.append("IDAT", 4);
    png.append(zlibHeader, sizeof zlibHeader);
    for (const Band& b : encoded)
        png.append(reinterpret_cast<const char*>(b.deflated.data()),
                   static_cast<qsizetype>(b.deflated.size()));
    Put32(png, static_cast<std::uint32_t>(adler));
    Put32(png,
          static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(png.constData() + dataStart),
                                             static_cast<std::size_t>(png.size() - dataStart))));
}

} // namespace

QByteArray EncodePng(QSize size, const BandPainter& draw, int threads, const LateBandPainter& late)
{
    BandEncoder bands(size, draw, late);
    // Indexed while the palette holds every colour; a picture with more is drawn again as RGB.
    const bool indexed = WithThreads(threads, [&] {
        if (bands.Encode(true))
            return true;
        bands.Encode(false);
        return false;
    });
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    PutHeader(png, size, indexed ? &bands.Palette() : nullptr);
    PutImageData(png, bands.Encoded());
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace drawing
