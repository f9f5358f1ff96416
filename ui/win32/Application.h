#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

/// The application object: the message loop, the processing of pending messages, and the
/// standard error report. An exception that leaves an event handler is caught at the handler's
/// edge (it must never cross the window procedure into the system's code) and shown in a
/// modal message box, after which the program carries on.
class TApplication {
public:
    /// The report's title: the executable's file name cut at its first '.', every letter after
    /// the first in lower case.
    static std::wstring TitleFor(std::wstring_view executablePath);

    /// The main window, which owns the error report and hears Ctrl+C outside the edit fields.
    static void SetMainForm(HWND form) { mainForm_ = form; }

    /// Runs the message loop until WM_QUIT; returns its exit code.
    static int Run();
    /// Handles every message that is waiting, then returns. Handlers may nest here.
    static void ProcessMessages();

    /// Shows the standard error report for `message` (UTF-8), modal, until the user presses OK.
    static void ShowException(std::string_view message);

    /// Runs an event handler; an exception leaving it is reported instead of propagating.
    template <typename Handler>
    static void Guard(Handler&& handler) noexcept
    {
        try {
            std::forward<Handler>(handler)();
        } catch (const std::exception& e) {
            ShowException(e.what());
        } catch (...) {
            ShowException("Unknown error");
        }
    }

private:
    static void Dispatch(MSG& message);

    static inline HWND mainForm_ = nullptr;
};

/// UTF-8 to UTF-16 and back, for the wide-character API.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
