/*
 * Runs the thread's message queue and turns exceptions into message boxes, with UTF-8 to UTF-16
 * conversion for both. Run and ProcessMessages pull messages in their own ways but hand each one
 * to Dispatch, so shortcuts and Tab work the same during a long handler. They share mainForm_,
 * which stays null until SetMainForm is called; until then Dispatch skips its form-specific steps.
 */
#include "Application.h"

#include "measurement/Report.h"

#include <vector>

std::wstring Widen(std::string_view text)
{
    // The conversion call rejects a zero length, so empty text returns early.
    if (text.empty())
        return {};
    // Given an explicit length, the call counts no terminator, so size is exactly the characters
    // to store.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

std::wstring TApplication::TitleFor(std::wstring_view executablePath)
{
    // With no separator, npos + 1 wraps to 0 and the whole string is kept. "C:\Apps\TriLab.x.exe"
    // gives "TriLab", then "Trilab".
    std::wstring_view name = executablePath.substr(executablePath.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.find(L'.'));
    std::wstring title(name);
    if (title.size() > 1)
        CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

void TApplication::ShowException(std::string_view message)
{
    std::vector<wchar_t> path(MAX_PATH);
    // A full buffer means the path was cut, so it doubles (260, 520, ...) until the result fits.
    while (GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())) >= path.size())
        path.resize(path.size() * 2);
    const std::wstring title = TitleFor(path.data());
    const std::wstring text = Widen(measurement::ReportText(message));
    // Modal to the main window; its own message loop goes on dispatching the timer's ticks.
    MessageBoxW(mainForm_, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

namespace {

bool IsEdit(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"Edit") == 0;
}

} // namespace

void TApplication::Dispatch(MSG& message)
{
    // Ctrl+C goes to whichever control has the focus; outside the edit fields it is the form's.
    if (mainForm_ && message.message == WM_KEYDOWN && message.wParam == 'C' && GetKeyState(VK_CONTROL) < 0 &&
        (message.hwnd == mainForm_ || IsChild(mainForm_, message.hwnd)) && !IsEdit(message.hwnd)) {
        SendMessageW(mainForm_, WM_COPY, 0, 0);
        return;
    }
    // Tab and the arrow keys move between the controls, as in a dialog.
    if (mainForm_ && IsDialogMessageW(mainForm_, &message))
        return;
    // Reached only when IsDialogMessageW declined the message; otherwise it would be dispatched
    // twice.
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int TApplication::Run()
{
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // GetMessageW returns -1 on error, which the loop condition alone would take for a
        // message.
        if (got == -1)
            return 1;
        Dispatch(message);
    }
    return static_cast<int>(message.wParam);
}

void TApplication::ProcessMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has already removed WM_QUIT, so without reposting Run would wait
            // forever.
            PostQuitMessage(static_cast<int>(message.wParam)); // for the loop that ends the program
            return;
        }
        Dispatch(message);
    }
}
