#pragma once

#include <QByteArray>
#include <QImage>

namespace analysis {

/// The opaque picture as a PNG file's bytes: indexed colour when it has at most 256 colours,
/// 8-bit RGB otherwise. Bands of rows are compressed on `threads` threads (0: every core), and the
/// bytes are the same for any number.
QByteArray EncodePng(const QImage& image, int threads = 0);

} // namespace analysis
