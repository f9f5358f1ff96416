#pragma once

// Qt warns where the session has no runtime directory (root shells, CI), which neither the
// window nor trilab-cli uses: both leave that warning out. Header-only, so that the window
// includes it without linking the drawing library.

#include <QString>
#include <QtGlobal>

namespace drawing {

/// Whether the message is Qt's warning about the runtime directory.
inline bool IsRuntimeDirectoryWarning(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message.startsWith(QStringLiteral("QStandardPaths: "));
}

} // namespace drawing
