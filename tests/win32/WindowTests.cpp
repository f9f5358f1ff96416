// The real trilab.exe, driven from another process as a user or an accessibility tool would:
// its controls found as child windows and read through window messages, the mouse and the
// keyboard through real input (SendInput), the error report found among the process's windows
// and closed with its OK button. The window's scene is read back through the command that
// Ctrl+C copies, and each verdict is checked against the four tests themselves.
//
// Runs beside trilab.exe, on a desktop of its own (Wine on Xvfb here).

#include "geometry/PointInTri.h"
#include "ui/win32/ControlIds.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Converts UTF-8 to UTF-16 in two calls: one to measure, one to write. With length -1 the
// terminating null is counted too, so "ab" measures 3, and the last resize brings the string back
// to 2 characters. An empty input measures 1 and comes out empty.
std::wstring Widen(const char* utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

// The way back from Widen, with the same extra null cut off at the end. The result is UTF-8, so it
// can be compared byte for byte with the Russian literals in the tests.
std::string Narrow(const std::wstring& wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

// Builds the path from the test program's own location, so the working directory does not matter.
// The + 1 keeps the separator; with no separator at all, npos + 1 wraps to 0 and the bare file
// name is left.
std::wstring ExecutableBesideUs()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"trilab.exe";
}

// Polls until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    // A steady clock, so that a change of the system time neither shortens nor stretches the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock is read: one that already holds returns true without
    // sleeping, and even a limit of zero gives it one try. The time `done` itself takes is not cut
    // short by the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Asks with WM_GETTEXT because GetWindowText does not fetch the text of a control in another
// process. At most 511 characters come back. If the window is hung or takes over five seconds, the
// zeroed buffer gives an empty string instead of blocking the test.
std::string TextOf(HWND window)
{
    wchar_t buffer[512] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                        &result);
    return Narrow(buffer);
}

// The buffer starts zeroed, so a window that is already gone yields an empty name, which matches
// none of the classes compared here.
std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Gives the window's outer rectangle, borders included, in its parent's client coordinates, which
// is the form the expected placements are written in.
RECT RectInParent(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // A RECT has the layout of two POINTs, top-left and bottom-right; the count of 2 makes both
    // corners move from screen to parent coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string ClipboardText()
{
    std::string text = "<none>";
    // One process at a time can have the clipboard open, so a refusal may be temporary. Fifty
    // tries 20 ms apart allow for about a second of someone else's use.
    for (int tries = 0; tries < 50 && !OpenClipboard(nullptr); ++tries)
        std::this_thread::sleep_for(20ms);
    // The handle still belongs to the clipboard: it is locked, copied and unlocked but not freed,
    // and the copy is made before the clipboard is closed.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = Narrow(static_cast<const wchar_t*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const std::wstring& text)
{
    for (int tries = 0; tries < 50 && !OpenClipboard(nullptr); ++tries)
        std::this_thread::sleep_for(20ms);
    EmptyClipboard();
    // CF_UNICODETEXT data ends with a null, which has to be counted: "-" takes 2 characters of 2
    // bytes, 4 bytes in all.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // SetClipboardData wants memory allocated as moveable, hence the lock around the copy.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // Once this call succeeds the system owns the memory, which is why there is no GlobalFree.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Sends one half of a keystroke into the system's input stream. It goes to whichever window has
// the keyboard focus, not to a given handle, so the form has to be in the foreground first.
void Key(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

// The event carries no position and happens where the cursor is, so the cursor must be placed
// before the call.
void Button(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

/// The scene of a copied "trilab-cli check X1 Y1 X2 Y2 X3 Y3 PX PY".
struct Scene {
    // x and y alternate: even indices hold the x of a vertex, odd ones its y.
    std::array<int, 6> triangle{};
    POINT point{};
};

// Reads the two words and then eight integers. "trilab-cli check 1 2 3 4 5 6 7 8" gives the
// vertices (1, 2), (3, 4), (5, 6) and the point (7, 8). On failure the scene may be partly filled.
bool ParseCommand(const std::string& command, Scene& scene)
{
    std::istringstream in(command);
    std::string program, verb;
    in >> program >> verb;
    for (int& v : scene.triangle)
        in >> v;
    in >> scene.point.x >> scene.point.y;
    // A stream that has failed once stays failed, so this one check covers all the numbers. Text
    // after the eighth is not looked at.
    return program == "trilab-cli" && verb == "check" && !in.fail();
}

/// What the window must show for a run of test `algo` on `scene`: its verdict, or its error.
std::string ExpectedStatus(const Scene& s, int algo)
{
    // Takes a long because the vertices are int and the point's fields are LONG. Whole numbers up
    // to 2^24 fit a float exactly, so pixel coordinates lose nothing.
    const auto f = [](long v) { return static_cast<float>(v); };
    try {
        // `algo` is both the index in this table and the offset from idRgAlgoItem0, so the table
        // and the radio buttons have to keep the same order.
        return geometry::kPointTests[static_cast<std::size_t>(algo)](
                   f(s.triangle[0]), f(s.triangle[1]), f(s.triangle[2]), f(s.triangle[3]), f(s.triangle[4]),
                   f(s.triangle[5]), f(s.point.x), f(s.point.y))
                   ? "Точка в треугольнике!"
                   : "Точка ВНЕ треугольника";
    } catch (const std::exception& e) {
        // A test that throws leaves its message in place of a verdict. The caller recognises a
        // verdict by its beginning, "Точка".
        return e.what();
    }
}

/// A 24-bit copy of part of the screen, bottom-up as a BMP file holds it.
struct Shot {
    BITMAPINFOHEADER info{};
    std::vector<BYTE> pixels;

    // Rows are padded to a multiple of 4 bytes, as the bitmap format requires. A width of 5 needs
    // 15 bytes and takes (15 + 3) & ~3 = 16; a width of 300 needs 900 and takes 900.
    DWORD Stride() const { return static_cast<DWORD>((info.biWidth * 3 + 3) & ~3); }
    COLORREF At(int x, int y) const
    {
        // y counts from the top but the bottom row is stored first: in a shot 200 pixels high, y =
        // 0 is stored row 199. Nothing checks the range, so x and y must lie within the shot.
        const std::size_t at =
            Stride() * static_cast<std::size_t>(info.biHeight - 1 - y) + 3 * static_cast<std::size_t>(x);
        // A 24-bit pixel is stored as blue, green, red, hence the reversed indices.
        return RGB(pixels[at + 2], pixels[at + 1], pixels[at]);
    }
    /// How many pixels of the rectangle [0, width) x [0, height) have `color`.
    int Count(COLORREF color, int width, int height) const
    {
        // The rectangle must not be larger than the shot, since At does not check its arguments.
        // Each comparison adds 0 or 1.
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                count += At(x, y) == color;
        return count;
    }
};

// Copies what the screen shows within `area`, in screen coordinates, so a window lying over the
// form is in the picture too. The pixels go from the screen to a bitmap and from there, converted
// to 24 bits, into the shot's own vector.
Shot Capture(const RECT& area)
{
    Shot shot;
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back first. That also allows the bitmap to be deleted below.
    SelectObject(memory, old);
    shot.info.biSize = sizeof shot.info;
    shot.info.biWidth = width;
    // A positive height asks for the bottom row first, the order that At and the BMP file rely on.
    shot.info.biHeight = height;
    shot.info.biPlanes = 1;
    // GetDIBits converts from the screen's format to this one. With 24 bits there is no colour
    // table, so the bare header can stand for a whole BITMAPINFO in the cast below.
    shot.info.biBitCount = 24;
    shot.info.biCompression = BI_RGB;
    // Stride reads biWidth, so the header has to be filled in before the buffer is sized.
    shot.pixels.resize(shot.Stride() * static_cast<DWORD>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), shot.pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&shot.info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// Writes the screen's rectangle `area` as a BMP file.
bool SaveScreen(const RECT& area, const std::wstring& path)
{
    const Shot shot = Capture(area);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    // The pixels follow the two headers directly: 14 + 40 = 54 bytes from the start of the file.
    file.bfOffBits = sizeof file + sizeof shot.info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(shot.pixels.size());
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out)
        return false;
    // The conditions run in file order and stop at the first short write.
    const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                         std::fwrite(&shot.info, sizeof shot.info, 1, out) == 1 &&
                         std::fwrite(shot.pixels.data(), 1, shot.pixels.size(), out) == shot.pixels.size();
    // fclose stands first so that the file is closed even after a failed write. Its own result
    // counts because buffered data may reach the disk only then.
    return std::fclose(out) == 0 && written;
}

// Gives each test a trilab.exe process of its own. Start launches it and finds the form, the
// helpers send input and read controls through that handle, and TearDown closes the window and
// waits for the process. Work that the form does in its own thread has to be waited for, by a sent
// message, by Settle or by WaitFor, before its result is read.
class Window : public testing::Test {
protected:
    void SetUp() override { Start(SW_SHOWNORMAL); }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp failed, so the process may never have started.
        if (!process_.hProcess)
            return;
        // A test may have closed the window itself; then there is just the process to wait for.
        // The message is posted, so a form that does not answer cannot hold up the test here.
        if (IsWindow(form))
            PostMessageW(form, WM_CLOSE, 0, 0);
        // The handle of a process that has already ended stays signalled, so this returns at once
        // in that case. After 20 seconds the process is ended by force, so that it does not
        // outlive its test.
        if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "trilab.exe did not end after WM_CLOSE";
            TerminateProcess(process_.hProcess, 1);
        }
        // CreateProcess hands over both handles, and both must be closed. Clearing the structure
        // afterwards makes a second TearDown harmless.
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        process_ = {};
    }

    // Returns once the form is visible and its status label has the start-up text, so a test finds
    // the window complete. The ASSERT macros leave the function on failure, which is why it
    // returns void.
    void Start(WORD show)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without this flag wShowWindow is ignored, and the minimised and maximised starts would
        // not be asked for.
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        std::wstring exe = ExecutableBesideUs();
        // The quotes keep a path with spaces together as one argument. CreateProcessW may write
        // into its command line, so it gets a string's own buffer and not a literal.
        std::wstring commandLine = L"\"" + exe + L"\"";
        ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process_))
            << "cannot start " << Narrow(exe);
        WaitForInputIdle(process_.hProcess, 10000);
        // The condition also stores the handle: `form` is assigned on each try and holds the
        // window when the wait succeeds.
        ASSERT_TRUE(WaitFor([this] { return (form = FindForm()) != nullptr; })) << "no FormMain window";
        ASSERT_TRUE(WaitFor([this] { return TextOf(Control(idLabStatus)) == "Треугольник создан"; }));
    }

    HWND FindForm() const
    {
        // The callback is a lambda without captures, as a plain function pointer requires, so what
        // it looks for and what it finds travel through the LPARAM.
        struct Search {
            DWORD pid;
            HWND found;
        } search{process_.dwProcessId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                // The process id keeps out the form of another trilab.exe on the same desktop. A
                // minimised window still counts as visible, so that kind of start is found as
                // well.
                if (pid == s->pid && ClassOf(window) == L"TFormMain" && IsWindowVisible(window)) {
                    s->found = window;
                    // FALSE ends the enumeration at the first match.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    /// The process's top-level windows other than the form (the error report, when shown).
    std::vector<HWND> OtherTopLevelWindows() const
    {
        struct Search {
            DWORD pid;
            HWND form;
            std::vector<HWND> found;
        } search{process_.dwProcessId, form, {}};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                // Leaves the form out by its handle, so `form` must have been set by Start. Hidden
                // windows are passed over; the enumeration then goes on to collect all the others.
                if (pid == s->pid && window != s->form && IsWindowVisible(window))
                    s->found.push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // EnumChildWindows visits descendants at any depth, so a button inside a group box inside the
    // panel is found from the form; GetDlgItem would look at direct children alone. It stops at
    // the first match, so ids must be unique in the whole form. An unknown id gives nullptr.
    HWND Control(int id) const
    {
        struct Search {
            int id;
            HWND found;
        } search{id, nullptr};
        EnumChildWindows(
            form,
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                if (GetDlgCtrlID(window) == s->id) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    std::string Text(int id) const { return TextOf(Control(id)); }
    void SetText(int id, const char* text) const
    {
        // The wide copy has to live until the message has been handled; SendMessageW returns after
        // that, so a local is enough.
        const std::wstring wide = Widen(text);
        SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    /// Presses a button and returns when its handler has (a batch included).
    void Press(int id) const { SendMessageW(Control(id), BM_CLICK, 0, 0); }
    // Reads the run counter from its caption: "Всего итераций: 7" gives 7. A caption with another
    // beginning gives -1, which equals no count a test expects.
    int Runs() const
    {
        const std::string text = Text(idLabCount);
        const std::string prefix = "Всего итераций: ";
        if (!text.starts_with(prefix))
            return -1;
        // The prefix contains Cyrillic letters of two bytes each in UTF-8; size() counts bytes,
        // and so does substr, so the two agree.
        return std::stoi(text.substr(prefix.size()));
    }

    // Real input, at the form's client coordinates.
    void MoveTo(int x, int y) const
    {
        // Tests give client coordinates and the cursor takes screen coordinates; the conversion
        // makes them independent of where the window stands.
        POINT at{x, y};
        ClientToScreen(form, &at);
        SetCursorPos(at.x, at.y);
        Settle();
    }
    void Down() const
    {
        Button(MOUSEEVENTF_LEFTDOWN);
        Settle();
    }
    void Up() const
    {
        Button(MOUSEEVENTF_LEFTUP);
        Settle();
    }
    // Each step settles before the next, so the form has handled the move and the press before the
    // release arrives.
    void ClickAt(int x, int y) const
    {
        MoveTo(x, y);
        Down();
        Up();
    }
    /// Lets the form handle what input has reached it.
    void Settle() const
    {
        // SendMessageTimeout returns when the form's thread has taken WM_NULL, which shows that it
        // is free again. Sent messages are served ahead of queued input, so a single round could
        // return before a click is handled; the pauses and the three rounds give the input time to
        // arrive. The 20 seconds leave room for a long run.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(30ms);
            DWORD_PTR result = 0;
            SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
        }
    }

    /// The scene of the last run, as Ctrl+C copies it (WM_COPY is where the key arrives).
    Scene LastRun() const
    {
        // Puts a text there that ParseCommand rejects. If WM_COPY then copies nothing, the test
        // fails instead of reading a command left from an earlier run.
        SetClipboardText(L"-");
        SendMessageW(form, WM_COPY, 0, 0);
        Scene scene;
        EXPECT_TRUE(ParseCommand(ClipboardText(), scene)) << ClipboardText();
        return scene;
    }

    void Foreground() const
    {
        // Windows may refuse the request or carry it out later, so the call is followed by a wait.
        // Running out of time is not reported here and shows in what the test checks next.
        SetForegroundWindow(form);
        WaitFor([this] { return GetForegroundWindow() == form; }, 2s);
    }
    void CtrlC() const
    {
        // Control goes down first and up last, so that C is pressed and released while it is held.
        Key(VK_CONTROL, false);
        Key('C', false);
        Key('C', true);
        Key(VK_CONTROL, true);
        Settle();
    }

    /// The drawing area's top-left `width` x `height` pixels as the screen shows them.
    Shot DrawingArea(int width, int height) const
    {
        // The drawing area starts at the form's client origin, so converting that one point places
        // the whole rectangle on the screen.
        POINT origin{0, 0};
        ClientToScreen(form, &origin);
        return Capture({origin.x, origin.y, origin.x + width, origin.y + height});
    }

    /// The error report, once it is shown; nullptr if none comes.
    HWND WaitForReport(std::chrono::milliseconds limit = 10s) const
    {
        HWND box = nullptr;
        WaitFor(
            [&] {
                // Any visible top-level window besides the form is taken for the report. `box` is
                // set anew on each try and is still nullptr when the time runs out, so the wait's
                // own result is not needed.
                const std::vector<HWND> others = OtherTopLevelWindows();
                box = others.empty() ? nullptr : others.front();
                return box != nullptr;
            },
            limit);
        return box;
    }

    /// The texts of the report's child windows.
    static std::vector<std::string> TextsOf(HWND box)
    {
        std::vector<std::string> texts;
        // Walks from the first child along its siblings, which covers the direct children and not
        // anything nested in them.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            texts.push_back(TextOf(child));
        return texts;
    }

    static void PressOk(HWND box)
    {
        // Posted, so the test does not depend on the box's handler returning while the box is
        // being destroyed. The wait then lasts until the handle is no longer a window.
        PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        WaitFor([&] { return !IsWindow(box); });
    }

    HWND form = nullptr;
    PROCESS_INFORMATION process_{};
};

// --- Start-up ---------------------------------------------------------------------------

TEST_F(Window, StartsWithTheDesignTexts)
{
    EXPECT_EQ(TextOf(form), "FormMain");
    EXPECT_EQ(Text(idLabStatus), "Треугольник создан");
    EXPECT_EQ(Text(idLabCodeTime), "labCodeTime");
    EXPECT_EQ(Text(idLabCount), "Всего итераций: 0");
    EXPECT_EQ(Text(idLabMeanTime), "Среднее время: 0");
    EXPECT_EQ(Text(idEdIter), "4000000");
    EXPECT_EQ(Text(idEdAutoIter), "50");
    EXPECT_EQ(Text(idLabel1), "Кол-во проверок за раз:");
    EXPECT_EQ(Text(idLabel2), "Кол-во имитаций:");
    EXPECT_EQ(Text(idBtnTriDraw), "Нарисовать треугольник");
    EXPECT_EQ(Text(idButton1), "Обнулить");
    EXPECT_EQ(Text(idBtnAutoStart), "Запустить");
    EXPECT_EQ(Text(idCbDraw), "Отображать");
    EXPECT_EQ(Text(idRgAlgo), "Выбор алгоритма");
    EXPECT_EQ(Text(idGroupBox1), "Счётчик среднего времени");
    EXPECT_EQ(Text(idGroupBox2), "Автоматика");
    const char* items[] = {"По площадям", "Лежание относительно сторон", "Векторный",
                           "По пересечению прямых"};
    // The four radio buttons have consecutive ids, so the loop index is both the offset from the
    // first id and the place in `items`.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(idRgAlgoItem0 + i), items[i]);
        EXPECT_EQ(SendMessageW(Control(idRgAlgoItem0 + i), BM_GETCHECK, 0, 0),
                  i == 0 ? BST_CHECKED : BST_UNCHECKED);
    }
    EXPECT_EQ(SendMessageW(Control(idCbDraw), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

struct Placement {
    const char* name;
    int id;
    int parent; // 0: the form
    const wchar_t* windowClass;
    // Right and bottom are edges, not sizes: {8, 8, 212, 33} is a control 204 wide and 25 high.
    RECT rect; // left, top, right, bottom in the parent's client area
};

// Part of the design: every control's place and size in its parent, at 96 DPI with Tahoma.
const Placement kPlacements[] = {
    {"panSettings", idPanSettings, 0, L"TPanel", {686, 0, 906, 491}},
    {"btnTriDraw", idBtnTriDraw, idPanSettings, L"Button", {8, 8, 212, 33}},
    {"rgAlgo", idRgAlgo, idPanSettings, L"Button", {8, 84, 212, 214}},
    {"edIter", idEdIter, idPanSettings, L"Edit", {16, 57, 137, 78}},
    {"GroupBox1", idGroupBox1, idPanSettings, L"Button", {8, 258, 212, 353}},
    {"Button1", idButton1, idGroupBox1, L"Button", {11, 24, 193, 49}},
    {"GroupBox2", idGroupBox2, idPanSettings, L"Button", {8, 359, 212, 457}},
    {"edAutoIter", idEdAutoIter, idGroupBox2, L"Edit", {112, 17, 161, 38}},
    {"btnAutoStart", idBtnAutoStart, idGroupBox2, L"Button", {16, 64, 91, 89}},
    {"cbDraw", idCbDraw, idGroupBox2, L"Button", {16, 41, 113, 58}},
};

class WindowPlacement : public Window, public testing::WithParamInterface<Placement> {};

TEST_P(WindowPlacement, IsTheDesignValue)
{
    const Placement& p = GetParam();
    HWND control = Control(p.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), p.windowClass);
    // The id 0 is not looked up but stands for the form; the other parents are found by id like
    // the control itself.
    EXPECT_EQ(GetParent(control), p.parent ? Control(p.parent) : form);
    const RECT r = RectInParent(control);
    EXPECT_EQ(r.left, p.rect.left);
    EXPECT_EQ(r.top, p.rect.top);
    // Sizes are compared apart from the corner, so a control that has merely moved fails on its
    // position and not on its width and height as well.
    EXPECT_EQ(r.right - r.left, p.rect.right - p.rect.left) << "width";
    EXPECT_EQ(r.bottom - r.top, p.rect.bottom - p.rect.top) << "height";
}

INSTANTIATE_TEST_SUITE_P(Design, WindowPlacement, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<Placement>& row) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and made of letters, digits or underscores.
                             return std::string(row.param.name);
                         });

TEST_F(Window, HasTheDesignClientSizeFontAndLabelsSizedToTheirText)
{
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, 906);
    EXPECT_EQ(client.bottom, 491);
    const LONG style = GetWindowLongW(form, GWL_STYLE);
    // The styles are tested one by one because `style & (A | B)` would already be true with one of
    // them set.
    EXPECT_TRUE((style & WS_THICKFRAME) && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX) &&
                (style & WS_MAXIMIZEBOX));

    // Font handles are the process's own: the labels' widths tell the font instead. A label is
    // exactly as wide as its caption in Tahoma, height -11, and as tall as the text.
    HDC dc = GetDC(form);
    // A negative height asks for the size of the characters without the internal leading. At 96
    // DPI, 8 points are 8 * 96 / 72 = 10.67, rounded to 11 pixels.
    HFONT tahoma =
        CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HGDIOBJ old = SelectObject(dc, tahoma);
    // Labels: at their design corner, as tall as the text, as wide as their caption.
    struct Label {
        int id;
        POINT at;
    };
    for (const Label& l :
         {Label{idLabStatus, {8, 220}}, Label{idLabCodeTime, {8, 239}}, Label{idLabel1, {16, 38}},
          Label{idLabMeanTime, {16, 74}}, Label{idLabCount, {16, 55}}, Label{idLabel2, {16, 22}}}) {
        HWND label = Control(l.id);
        EXPECT_EQ(ClassOf(label), L"Static");
        const RECT r = RectInParent(label);
        EXPECT_EQ(r.left, l.at.x) << l.id;
        EXPECT_EQ(r.top, l.at.y) << l.id;
        EXPECT_EQ(r.bottom - r.top, 13) << l.id;
        const std::wstring text = Widen(TextOf(label).c_str());
        SIZE size{};
        // Measures the caption the label has now, so the check compares the label with its own
        // text and needs no widths written down.
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_EQ(r.right - r.left, size.cx) << l.id;
    }
    SIZE zero{};
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    EXPECT_EQ(zero.cy, 13) << "the design's text height, which makes its values hold unscaled";
    // A font must not be deleted while it is selected, so the old one goes back before
    // DeleteObject.
    SelectObject(dc, old);
    DeleteObject(tahoma);
    ReleaseDC(form, dc);
}

TEST_F(Window, FocusStartsOnTheFirstButtonAndTabFollowsTheDesignOrder)
{
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the structure's size is filled in. GetFocus would not do: it
    // tells of the calling thread's windows, not of another process's.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(process_.dwThreadId, &info));
    EXPECT_EQ(info.hwndFocus, Control(idBtnTriDraw));

    // The first button stands at the end again, so the seven steps also check that Tab wraps
    // round.
    const int order[] = {idBtnTriDraw, idRgAlgoItem0,  idEdIter, idButton1,
                         idEdAutoIter, idBtnAutoStart, idCbDraw, idBtnTriDraw};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(GetNextDlgTabItem(form, Control(order[i]), FALSE), Control(order[i + 1]))
            << "after " << order[i];
}

TEST_F(Window, OwnsItsTaskbarButton)
{
    EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr);
    EXPECT_TRUE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_TRUE(OtherTopLevelWindows().empty()) << "a second top-level window would have a taskbar entry";
}

// Replaces the normal start by one with the requested show state; TearDown and the helpers are
// inherited unchanged.
class WindowShown : public Window, public testing::WithParamInterface<WORD> {
protected:
    void SetUp() override { Start(GetParam()); }
};

TEST_P(WindowShown, AsTheProcessWasAsked)
{
    // The state may come a moment after the window appears. The wait's result is dropped because
    // the checks below report the failure.
    WaitFor([this] { return GetParam() == SW_SHOWMINIMIZED ? IsIconic(form) : IsZoomed(form); }, 3s);
    if (GetParam() == SW_SHOWMINIMIZED)
        EXPECT_TRUE(IsIconic(form));
    else
        EXPECT_TRUE(IsZoomed(form));
}

INSTANTIATE_TEST_SUITE_P(ShowRequest, WindowShown,
                         testing::Values(WORD{SW_SHOWMINIMIZED}, WORD{SW_SHOWMAXIMIZED}),
                         [](const testing::TestParamInfo<WORD>& row) {
                             return std::string(row.param == SW_SHOWMINIMIZED ? "minimised" : "maximised");
                         });

// --- Events -----------------------------------------------------------------------------

TEST_F(Window, AClickOnTheDrawingAreaRunsTheChosenTestThere)
{
    // Fewer checks per run than the default 4000000, to keep the four runs short.
    SetText(idEdIter, "20000");
    for (int algo = 0; algo < 4; ++algo) {
        Press(idRgAlgoItem0 + algo);
        EXPECT_EQ(Runs(), algo) << "choosing a test runs nothing";
        ClickAt(200 + 20 * algo, 150); // apart, so that no two clicks make a double-click
        ASSERT_EQ(Runs(), algo + 1);
        // The command gives the triangle as well as the point, so the verdict can be worked out
        // here without knowing the triangle beforehand.
        const Scene scene = LastRun();
        EXPECT_EQ(scene.point.x, 200 + 20 * algo);
        EXPECT_EQ(scene.point.y, 150);
        const std::string expected = ExpectedStatus(scene, algo);
        if (expected.starts_with("Точка")) {
            EXPECT_EQ(Text(idLabStatus), expected);
            EXPECT_TRUE(std::regex_match(Text(idLabCodeTime), std::regex("Время выполнения кода: -?[0-9]+")));
        }
    }
}

TEST_F(Window, ReleaseOverThePanelTestsAPointUnderThePanel)
{
    SetText(idEdIter, "1000");
    MoveTo(600, 100);
    Down();
    MoveTo(750, 300); // over the panel: the form holds the mouse
    Up();
    ASSERT_EQ(Runs(), 1);
    const Scene scene = LastRun();
    // The panel begins at x = 686, so 750 can only come from a release over it.
    EXPECT_EQ(scene.point.x, 750);
    EXPECT_EQ(scene.point.y, 300);
}

TEST_F(Window, ReleaseOutsideTheClientAreaRunsNothing)
{
    SetText(idEdIter, "1000");
    MoveTo(300, 200);
    Down();
    MoveTo(300, 600); // below the window
    Up();
    EXPECT_EQ(Runs(), 0);
    ClickAt(100, 100); // and the next click counts as usual
    EXPECT_EQ(Runs(), 1);
}

TEST_F(Window, PressOnThePanelRunsNothing)
{
    // On the panel itself: at y = 480 it is below the last group box, which ends at 457, so no
    // control takes the press.
    ClickAt(800, 480);
    MoveTo(100, 100); // a release over the drawing area does not make it a click
    EXPECT_EQ(Runs(), 0);
}

TEST_F(Window, DoubleClickRunsOnce)
{
    SetText(idEdIter, "1000");
    MoveTo(120, 130);
    // All four at once: their times, not the test's pace, make them a double-click.
    Button(MOUSEEVENTF_LEFTDOWN);
    Button(MOUSEEVENTF_LEFTUP);
    Button(MOUSEEVENTF_LEFTDOWN); // arrives as WM_LBUTTONDBLCLK
    Button(MOUSEEVENTF_LEFTUP);
    Settle();
    EXPECT_EQ(Runs(), 1);
}

TEST_F(Window, NewTriangleKeepsThePointAndTheStatistics)
{
    SetText(idEdIter, "1000");
    ClickAt(150, 150);
    const Scene before = LastRun();
    const std::string codeTime = Text(idLabCodeTime);
    Press(idBtnTriDraw);
    EXPECT_EQ(Text(idLabStatus), "Треугольник создан");
    EXPECT_EQ(Text(idLabCodeTime), codeTime);
    EXPECT_EQ(Runs(), 1);
    ClickAt(180, 150);
    const Scene after = LastRun();
    EXPECT_EQ(Runs(), 2) << "the statistics keep counting across triangles";
    EXPECT_NE(before.triangle, after.triangle);
    // Even entries are x and have to stay below 686, where the panel begins; odd ones are y and
    // stay below the client height of 491.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_LT(after.triangle[i], i % 2 == 0 ? 686 : 491) << "a vertex outside the drawing area";
}

TEST_F(Window, ResetClearsTheStatisticsOnly)
{
    SetText(idEdIter, "1000");
    ClickAt(150, 150);
    ClickAt(160, 150);
    // Without counted runs the zeros checked below would prove nothing, hence the ASSERT.
    ASSERT_EQ(Runs(), 2);
    const std::string status = Text(idLabStatus), codeTime = Text(idLabCodeTime);
    Press(idButton1);
    EXPECT_EQ(Text(idLabCount), "Всего итераций: 0");
    EXPECT_EQ(Text(idLabMeanTime), "Среднее время: 0");
    EXPECT_EQ(Text(idLabStatus), status);
    EXPECT_EQ(Text(idLabCodeTime), codeTime);
}

TEST_F(Window, BatchRunsAtRandomPointsAndShowsTheMeanWithTheLocalesSeparator)
{
    SetText(idEdIter, "1000");
    SetText(idEdAutoIter, "7");
    // Press returns after the whole batch, so the counter can be read straight away.
    Press(idBtnAutoStart);
    EXPECT_EQ(Runs(), 7);
    wchar_t separator[8] = {};
    // The returned length includes the null; 0 means that the call failed.
    ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8), 0);
    const std::string mean = Text(idLabMeanTime);
    EXPECT_TRUE(std::regex_match(mean, std::regex("Среднее время: [0-9]+" + Narrow(separator) + "[0-9]{4}")))
        << mean;
    const Scene scene = LastRun();
    EXPECT_GE(scene.point.x, 0);
    EXPECT_LT(scene.point.x, 686);
    EXPECT_LT(scene.point.y, 491);

    SetText(idEdAutoIter, "x"); // a bad count is ignored, silently
    Press(idBtnAutoStart);
    EXPECT_EQ(Runs(), 7);
    EXPECT_TRUE(OtherTopLevelWindows().empty());
}

// --- The error report -------------------------------------------------------------------

TEST_F(Window, AConversionErrorIsReportedAndChangesNothing)
{
    SetText(idEdIter, "1000");
    ClickAt(150, 150);
    const std::string status = Text(idLabStatus), codeTime = Text(idLabCodeTime), mean = Text(idLabMeanTime);
    // The space makes the text invalid as a number. The run before it gave the labels values that
    // the failed one must leave alone.
    SetText(idEdIter, "4 000");
    MoveTo(170, 170);
    Down();
    Button(MOUSEEVENTF_LEFTUP); // the report blocks the form's thread until OK: do not wait on it

    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<HWND> others = OtherTopLevelWindows();
        box = others.empty() ? nullptr : others.front();
        return box != nullptr;
    })) << "no error report";
    // The class name of the system's own dialog boxes, message boxes among them.
    EXPECT_EQ(ClassOf(box), L"#32770");
    EXPECT_EQ(GetWindow(box, GW_OWNER), form) << "modal to the window";
    EXPECT_FALSE(IsWindowEnabled(form));
    EXPECT_EQ(TextOf(box), "trilab");
    std::vector<std::string> texts;
    bool icon = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The low style bits hold a static control's type as a number, not as separate flags, so
        // they are masked out and compared as a whole.
        if (ClassOf(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            icon = true;
        texts.push_back(TextOf(child));
    }
    EXPECT_TRUE(icon) << "the error icon";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "'4 000' is not a valid integer value."), texts.end());
    HWND ok = GetDlgItem(box, IDOK);
    ASSERT_NE(ok, nullptr) << "an OK button";
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
    PostMessageW(ok, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    Settle();

    EXPECT_TRUE(IsWindowEnabled(form));
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Text(idLabStatus), status);
    EXPECT_EQ(Text(idLabCodeTime), codeTime);
    EXPECT_EQ(Text(idLabMeanTime), mean);
    SetText(idEdIter, "1000"); // and the window goes on working
    ClickAt(150, 150);
    EXPECT_EQ(Runs(), 2);
}

// A drawing area of no size puts every vertex at (0, 0): then the line-crossing test divides
// by zero for every point, and a batch ends at its first simulation.
class DegenerateWindow : public Window {
protected:
    void SetUp() override
    {
        // The base class must come first: it starts the process and sets `form`, which all the
        // steps here need.
        Window::SetUp();
        ShowWindow(form, SW_MINIMIZE); // client area 0 x 0
        Settle();
        // The triangle has to be made while the client area is empty. Restoring the window
        // afterwards makes room to click but leaves the triangle as it is.
        Press(idBtnTriDraw);
        ShowWindow(form, SW_RESTORE);
        Settle();
        SetText(idEdIter, "1000");
        Press(idRgAlgoItem3);
    }
};

TEST_F(DegenerateWindow, AnArithmeticErrorIsReportedAndTheRunNotCounted)
{
    MoveTo(300, 200);
    Down();
    Button(MOUSEEVENTF_LEFTUP);
    HWND box = WaitForReport();
    ASSERT_NE(box, nullptr);
    const std::vector<std::string> texts = TextsOf(box);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Floating point division by zero."), texts.end());
    PressOk(box);
    Settle();
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(Text(idLabStatus), "Треугольник создан");
    EXPECT_EQ(Text(idLabCodeTime), "labCodeTime");
}

TEST_F(DegenerateWindow, AnErrorEndsTheBatch)
{
    SetText(idEdAutoIter, "5");
    // Posted, not sent through Press: the handler cannot return before the report is closed, and
    // closing it is this test's next step.
    PostMessageW(Control(idBtnAutoStart), BM_CLICK, 0, 0);
    HWND box = WaitForReport();
    ASSERT_NE(box, nullptr);
    PressOk(box);
    Settle();
    // Here running out of time is the success: a second simulation would fail in the same way and
    // bring up another report.
    EXPECT_EQ(WaitForReport(1s), nullptr) << "a second simulation ran"; // each takes a few milliseconds
    EXPECT_EQ(Runs(), 0);
}

// --- Drawing ----------------------------------------------------------------------------

TEST_F(Window, TheTimerDrawsOnTheWindowColourAndGoesOnUnderTheErrorReport)
{
    std::this_thread::sleep_for(200ms);
    const COLORREF clWindow = GetSysColor(COLOR_WINDOW), clBtnFace = GetSysColor(COLOR_BTNFACE);
    Shot shot = DrawingArea(300, 200);
    EXPECT_EQ(shot.At(0, 0), RGB(0, 0, 0)) << "the marker at (0, 0), a quarter of it visible";
    // More than 54000 of the 60000 pixels; the rest leaves room for the lines and the marker drawn
    // over the background.
    EXPECT_GT(shot.Count(clWindow, 300, 200), 300 * 200 * 9 / 10) << "the window colour, not the form's";

    SetText(idEdIter, "x");
    MoveTo(150, 150);
    Down();
    Button(MOUSEEVENTF_LEFTUP);
    HWND box = WaitForReport();
    ASSERT_NE(box, nullptr);
    // A repaint shows the form's own colour; only the timer brings the drawing back.
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::this_thread::sleep_for(300ms);
    shot = DrawingArea(300, 200);
    EXPECT_GT(shot.Count(clWindow, 300, 200), 300 * 200 * 9 / 10) << "the timer stopped under the report";
    // Fewer than 6000 pixels may have the form's own colour, which would cover the area if the
    // repaint above had stayed.
    EXPECT_LT(shot.Count(clBtnFace, 300, 200), 300 * 200 / 10);
    PressOk(box);
}

// --- Ctrl+C -----------------------------------------------------------------------------

TEST_F(Window, CtrlCCopiesTheLastRunsCommandOutsideTheEditFields)
{
    Foreground();
    SetClipboardText(L"before");
    CtrlC();
    EXPECT_EQ(ClipboardText(), "before") << "before the first run the clipboard keeps its text";

    SetText(idEdIter, "1000");
    ClickAt(210, 160);
    // The keys go to the foreground window, so the form is brought there again before they are
    // sent.
    Foreground();
    CtrlC();
    Scene scene;
    ASSERT_TRUE(ParseCommand(ClipboardText(), scene)) << ClipboardText();
    EXPECT_EQ(scene.point.x, 210);
    EXPECT_EQ(scene.point.y, 160);
    // No test has been chosen here, so the first one, index 0, is in force.
    EXPECT_EQ(ExpectedStatus(scene, 0), Text(idLabStatus));

    // In an edit field Ctrl+C copies the field's selection.
    RECT edit;
    GetWindowRect(Control(idEdIter), &edit);
    // A few pixels inside the field's edge. The real click moves the keyboard focus there, which
    // decides who receives Ctrl+C.
    SetCursorPos(edit.left + 5, edit.top + 5);
    Button(MOUSEEVENTF_LEFTDOWN);
    Button(MOUSEEVENTF_LEFTUP);
    Settle();
    // From 0 to -1 selects the whole text, so the copy has to equal the field's content.
    SendMessageW(Control(idEdIter), EM_SETSEL, 0, -1);
    CtrlC();
    EXPECT_EQ(ClipboardText(), "1000");
}

// --- Lifecycle --------------------------------------------------------------------------

TEST_F(Window, ThePanelKeepsItsWidthAtTheRightEdgeOnResize)
{
    RECT frame;
    GetWindowRect(form, &frame);
    // The frame's borders keep their width, so the client area grows by the same 100 x 50: from
    // 906 x 491 to 1006 x 541. With its width of 220 the panel then starts at 1006 - 220 = 786.
    SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, 1006);
    const RECT panel = RectInParent(Control(idPanSettings));
    EXPECT_EQ(panel.left, 786);
    EXPECT_EQ(panel.right, 1006);
    EXPECT_EQ(panel.bottom, 541);
    // and a batch's random points follow the new drawing area
    SetText(idEdIter, "0");
    SetText(idEdAutoIter, "200");
    Press(idBtnAutoStart);
    EXPECT_EQ(Runs(), 200);
}

TEST_F(Window, ACloseRequestDuringABatchWaitsForItsEnd)
{
    // Large enough for the batch still to be running when the close request arrives.
    SetText(idEdIter, "2000000");
    SetText(idEdAutoIter, "15");
    // Posted, so that the test goes on while the batch runs; Press would return after its end.
    PostMessageW(Control(idBtnAutoStart), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([this] { return Runs() >= 1; }));
    PostMessageW(form, WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(100ms);
    const int runsAfterClose = Runs();
    EXPECT_TRUE(IsWindowVisible(form)) << "the window stays until the batch returns";
    // Either the counter has moved on since the close request or the batch had already reached its
    // 15 runs. The second case keeps a fast machine from failing the test.
    EXPECT_TRUE(WaitFor([&] { return Runs() > runsAfterClose || Runs() == 15; }, 20s)) << "the batch went on";
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 60000), WAIT_OBJECT_0)
        << "the program ends after the batch";
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

// --- Screenshots, for the documentation ----------------------------------------------------

// Not a check: `./dev.sh windows-screenshots` runs it to take the pictures in docs/.
TEST_F(Window, DISABLED_Screenshots)
{
    wchar_t dir[MAX_PATH] = {};
    // Returns 0 when the variable is not set, so the test stops before it would write pictures to
    // a wrong place.
    ASSERT_GT(GetEnvironmentVariableW(L"TRILAB_SCREENSHOT_DIR", dir, MAX_PATH), 0u);
    SetText(idEdIter, "1000");
    // This run serves to learn the triangle, which LastRun can read after a run.
    ClickAt(5, 5);
    const Scene scene = LastRun();
    // The mean of the three vertices lies inside any triangle that has an area; the division drops
    // the fraction.
    const int cx = (scene.triangle[0] + scene.triangle[2] + scene.triangle[4]) / 3;
    const int cy = (scene.triangle[1] + scene.triangle[3] + scene.triangle[5]) / 3;
    SetText(idEdIter, "4000000");
    ClickAt(cx, cy); // inside: the centroid
    ClickAt(cx + 40, cy + 40);
    ClickAt(cx, cy);
    std::this_thread::sleep_for(300ms); // a few timer ticks
    RECT frame;
    GetWindowRect(form, &frame);
    ASSERT_TRUE(SaveScreen(frame, std::wstring(dir) + L"\\window.bmp"));

    SetText(idEdIter, "abc");
    MoveTo(cx, cy);
    Down();
    Button(MOUSEEVENTF_LEFTUP);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<HWND> others = OtherTopLevelWindows();
        box = others.empty() ? nullptr : others.front();
        return box != nullptr;
    }));
    std::this_thread::sleep_for(300ms);
    RECT boxFrame, both;
    GetWindowRect(box, &boxFrame);
    // The smallest rectangle around both windows, so the picture shows the report whole even where
    // it reaches beyond the form.
    UnionRect(&both, &frame, &boxFrame);
    ASSERT_TRUE(SaveScreen(both, std::wstring(dir) + L"\\error.bmp"));
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    WaitFor([&] { return !IsWindow(box); });
}

// --- The executable's resources ---------------------------------------------------------

TEST(Resources, VersionInformationReadsBackAsDesigned)
{
    const std::wstring exe = ExecutableBesideUs();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns pointers into this buffer, so it has to outlive all the reads below.
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, 28u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0u);
    EXPECT_EQ(fixed->dwProductVersionLS, 28u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // A translation is a language and a code page, two WORDs, so 4 bytes mean exactly one.
    ASSERT_EQ(length, 4u) << "one translation";
    EXPECT_EQ(translation[0], 0x0419);
    EXPECT_EQ(translation[1], 1251);

    const auto value = [&](const wchar_t* name) -> std::string {
        wchar_t* text = nullptr;
        UINT chars = 0;
        // The block's name is the translation in hexadecimal: language 0419, then code page 04E3,
        // which is 1251.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041904E3\\") + name;
        if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&text), &chars))
            return "<missing>";
        // A value of length 0 is present but empty. It gives "" without reading the pointer, while
        // an absent one gives "<missing>" above.
        return chars ? Narrow(std::wstring(text)) : "";
    };
    EXPECT_EQ(value(L"FileVersion"), "0.0.0.28");
    EXPECT_EQ(value(L"ProductVersion"), "1.0.0.0");
    for (const wchar_t* empty : {L"CompanyName", L"FileDescription", L"InternalName", L"LegalCopyright",
                                 L"LegalTrademarks", L"OriginalFilename", L"ProductName", L"Comments"})
        EXPECT_EQ(value(empty), "") << Narrow(empty);
}

TEST(Resources, MainIconIsOne32By32ImageWithAlpha)
{
    // Loaded as data, the executable is mapped for its resources and none of its code runs.
    HMODULE exe = LoadLibraryExW(ExecutableBesideUs().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HRSRC group = FindResourceW(exe, L"MAINICON", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    // An icon group starts with three WORDs: a reserved one, the type and the number of images, so
    // header[2] is the count and the first entry follows 6 bytes in.
    const auto* header = static_cast<const WORD*>(LockResource(LoadResource(exe, group)));
    ASSERT_EQ(header[2], 1) << "one image";
    const auto* entry = reinterpret_cast<const BYTE*>(header + 3);
    EXPECT_EQ(entry[0], 32); // width
    EXPECT_EQ(entry[1], 32); // height
    // In an entry, four single bytes and the WORD for the planes come before the bit count, which
    // puts it at offset 6. At 32 bits a pixel has 8 for alpha.
    EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32) << "bits per pixel";
    FreeLibrary(exe);
}

TEST(Resources, ManifestAsksForCommonControls6AsInvokerAndStatesDpiAwareness)
{
    HMODULE exe = LoadLibraryExW(ExecutableBesideUs().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    // The resource is not null-terminated, so its size is passed along. The string is a copy,
    // which lets the library be freed before the text is searched.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(exe, found))),
                               SizeofResource(exe, found));
    FreeLibrary(exe);
    // Attributes as written, whatever the line breaks and indentation between them.
    const std::string flat = std::regex_replace(manifest, std::regex("\\s+"), " ");
    for (const char* part :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "level=\"asInvoker\" uiAccess=\"false\"", "<supportedOS Id=", ">true</dpiAware>"})
        EXPECT_NE(flat.find(part), std::string::npos) << part;
}

} // namespace
