#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

/// The application object. It owns the standard error report: an exception that leaves an
/// event handler is caught at the handler's edge (Qt must never see one cross its event loop)
/// and shown in a modal message box, after which the program carries on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    /// Call before the application object exists: Qt's complaints about the session's runtime
    /// directory (none set for root shells and services) are not the program's to show; every
    /// other message passes.
    static void IgnoreRuntimeDirectoryWarnings();

    /// The report's title: the executable's file name cut at its first '.', every letter
    /// after the first in lower case.
    static QString TitleFor(const QString& executablePath);

    /// The report's text: the message, with "." appended when its last character sorts after ".".
    static QString ReportText(const QString& message);

    /// Shows the standard error report for `message`, modal, until the user closes it.
    static void ShowException(const QString& message);

    /// Runs an event handler; an exception leaving it is reported instead of propagating.
    template <typename Handler>
    static void Guard(Handler&& handler) noexcept
    {
        try {
            std::forward<Handler>(handler)();
        } catch (const std::exception& e) {
            ShowException(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowException(QStringLiteral("Unknown error"));
        }
    }
};
