#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

namespace drawing {

/// Draws the picture's rows [top, top + band.height()) into `band`, an RGB32 image as wide as the
/// picture. Called from any thread, for each band once.
using BandPainter = std::function<void(QImage& band, int top)>;

/// Draws what a band needs every band above it drawn for, into the band `draw` has just drawn;
/// answers whether it drew anything. Called in the bands' order, one at a time.
using LateBandPainter = std::function<bool(QImage& band, int top)>;

/// An opaque picture of `size` as a PNG file's bytes, drawn and compressed band by band on
/// `threads` threads (0: every core), so that no copy of the whole picture is ever held: indexed
/// colour when it has at most 256 colours, 8-bit RGB otherwise (drawn a second time). The bytes
/// are the same for any number of threads. `late`, when given, finishes each band after `draw`.
QByteArray EncodePng(QSize size, const BandPainter& draw, int threads = 0, const LateBandPainter& late = {});

} // namespace drawing
