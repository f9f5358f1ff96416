#include "uFormMain.h"

#include "Application.h"
#include "ControlIds.h"
#include "measurement/DrawingArea.h"
#include "measurement/Report.h"
#include "measurement/RunTimeLib.h"
#include "measurement/Texts.h"

#include <commctrl.h>
#include <windowsx.h>

#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr int kDesignTextHeight = 13; // the height of "0" in the form's font, at 96 DPI
constexpr int kPanelWidth = 220;
constexpr int kClientWidth = measurement::kDrawingAreaWidth + kPanelWidth;
constexpr int kClientHeight = measurement::kDrawingAreaHeight;
constexpr UINT kRenderInterval = 50; // ms
constexpr UINT_PTR kRenderTimerId = 1;
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN; // resizable, system menu, min, max
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

// The messages a container passes up to the form, which owns every handler and colour.
bool IsForForm(UINT message)
{
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return true;
    default:
        return false;
    }
}

} // namespace

TFormMain::TFormMain(measurement::RandomBelow random)
    : model_(
          *this, [] { return static_cast<std::uint32_t>(::GetTickCount()); }, std::move(random))
{
}

TFormMain::~TFormMain()
{
    if (font_)
        DeleteObject(font_);
}

bool TFormMain::Create(HINSTANCE instance)
{
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    // A double-click arrives as WM_LBUTTONDBLCLK, so that its second press is not a click.
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = WindowProc;
    form.hInstance = instance;
    form.lpszClassName = TRILAB_FORM_CLASS;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE); // clBtnFace
    form.hIcon = LoadIconW(instance, L"MAINICON");
    form.hIconSm = static_cast<HICON>(LoadImageW(
        instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = instance;
    panel.lpszClassName = TRILAB_PANEL_CLASS;
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    if (!RegisterClassExW(&form) || !RegisterClassExW(&panel))
        return false;

    // The form's font: Tahoma, 8 points (height -11 at 96 DPI) at the screen's DPI. Its "0"
    // measured against the design's 13 scales every position and size.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    font_ = CreateFontW(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        L"Tahoma");
    HGDIOBJ old = SelectObject(screen, font_);
    SIZE zero{};
    if (GetTextExtentPoint32W(screen, L"0", 1, &zero) && zero.cy > 0)
        textHeight_ = zero.cy;
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);

    RECT frame{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
    // poDefaultPosOnly: the system places the window; only its size comes from the design.
    handle_ = CreateWindowExW(kFormExStyle, TRILAB_FORM_CLASS, L"FormMain", kFormStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                              nullptr, instance, this);
    return handle_ != nullptr;
}

void TFormMain::Show(int showCommand)
{
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
    SetFocus(btnTriDraw); // the first control in tab order
}

int TFormMain::Scale(int designValue) const
{
    return MulDiv(designValue, textHeight_, kDesignTextHeight);
}

// --- Window procedures ------------------------------------------------------------------

LRESULT CALLBACK TFormMain::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TFormMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = hwnd;
        TApplication::SetMainForm(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return form ? form->Message(message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

// The settings panel: a raised frame that keeps mouse messages over it from the form and
// passes its controls' notifications up.
LRESULT CALLBACK TFormMain::PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsForForm(message))
        return SendMessageW(GetParent(hwnd), message, wParam, lParam);
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT rect;
        GetClientRect(hwnd, &rect);
        FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The group boxes hold controls of their own: their notifications go to the form.
LRESULT CALLBACK TFormMain::ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR)
{
    if (IsForForm(message))
        return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT TFormMain::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateControls();
        Handle([this] { FormCreate(); });
        RenderTimer = SetTimer(handle_, kRenderTimerId, kRenderInterval, nullptr);
        return 0;
    case WM_DESTROY:
        KillTimer(handle_, kRenderTimerId);
        Handle([this] { FormDestroy(); });
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        // A run or batch in progress finishes first; the window closes when it returns.
        if (handlerDepth_ > 0)
            closePending_ = true;
        else
            DestroyWindow(handle_);
        return 0;
    case WM_TIMER:
        if (wParam == kRenderTimerId)
            Handle([this] { RenderTimerTimer(); });
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            ButtonClicked(LOWORD(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        // Only presses on the drawing area arrive here; the panel keeps its own. The form holds
        // the mouse until the button comes up, so MousePt follows it anywhere meanwhile.
        clickArmed_ = true;
        SetCapture(handle_);
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second press of a double-click is not a click.
        return 0;
    case WM_LBUTTONUP:
        LeftButtonUp(lParam);
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != handle_)
            clickArmed_ = false;
        return 0;
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        Handle([this, x, y] { FormMouseMove(x, y); });
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // WM_PAINT fills the whole update region
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        LayOut();
        return 0;
    case WM_ACTIVATE:
        Activated(wParam);
        return 0;
    case WM_SETTINGCHANGE:
        if (lParam && std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"intl") == 0)
            ReadDecimalSeparator();
        return 0;
    case WM_COPY:
        CopyLastRun();
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT)); // clWindowText
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
        return DefWindowProcW(handle_, message, wParam, lParam);
    }
}

void TFormMain::ButtonClicked(WORD id)
{
    switch (id) {
    case idBtnTriDraw:
        Handle([this] { btnTriDrawClick(); });
        break;
    case idButton1:
        Handle([this] { Button1Click(); });
        break;
    case idBtnAutoStart:
        Handle([this] { btnAutoStartClick(); });
        break;
    default:
        break;
    }
}

// A click is a press and a release both on the drawing area.
void TFormMain::LeftButtonUp(LPARAM lParam)
{
    const bool armed = std::exchange(clickArmed_, false);
    if (GetCapture() == handle_)
        ReleaseCapture();
    RECT client;
    GetClientRect(handle_, &client);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (armed && PtInRect(&client, at)) // a release outside the client area runs nothing
        Handle([this] { FormClick(); });
}

// Focus returns to the control that had it, as in a dialog.
void TFormMain::Activated(WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(handle_, focus))
            lastFocus_ = focus;
    } else {
        SetFocus(lastFocus_ ? lastFocus_ : btnTriDraw);
    }
}

template <typename Handler>
void TFormMain::Handle(Handler&& handler)
{
    ++handlerDepth_;
    TApplication::Guard(std::forward<Handler>(handler));
    if (--handlerDepth_ == 0 && closePending_) {
        closePending_ = false;
        DestroyWindow(handle_);
    }
}

// --- Controls -----------------------------------------------------------------------------

HWND TFormMain::MakeControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id,
                            int left, int top, int width, int height, DWORD exStyle)
{
    HWND control =
        CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                        Scale(left), Scale(top), Scale(width), Scale(height), parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
}

HWND TFormMain::MakeLabel(HWND parent, const wchar_t* text, int id, int left, int top)
{
    HWND label =
        MakeControl(parent, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, id, left, top, 1, kDesignTextHeight);
    SetCaption(label, Narrow(text));
    return label;
}

// Labels size themselves to their text, from their top-left corner.
void TFormMain::SetCaption(HWND label, std::string_view text)
{
    const std::wstring wide = Widen(text);
    SetWindowTextW(label, wide.c_str());
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, font_);
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, bounds.right, textHeight_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormMain::CreateControls()
{
    RECT client;
    GetClientRect(handle_, &client);
    // Not clipping its children: group boxes are transparent, and the panel paints beneath them.
    panSettings =
        CreateWindowExW(WS_EX_CONTROLPARENT, TRILAB_PANEL_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                        client.right - Scale(kPanelWidth), 0, Scale(kPanelWidth), client.bottom, handle_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(idPanSettings)), nullptr, nullptr);

    // Created in tab order: the dialog manager moves through siblings in creation order.
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    const DWORD group = BS_GROUPBOX;
    btnTriDraw =
        MakeControl(panSettings, L"BUTTON", L"Нарисовать треугольник", button, idBtnTriDraw, 8, 8, 204, 25);

    rgAlgo = MakeControl(panSettings, L"BUTTON", L"Выбор алгоритма", group, idRgAlgo, 8, 84, 204, 130,
                         WS_EX_CONTROLPARENT);
    // One column, spread as the radio group spreads its items: the height less the caption's,
    // shared out evenly, with what is left split above and below.
    const int itemHeight = (130 - kDesignTextHeight - 5) / 4;
    const int topMargin = kDesignTextHeight + 1 + (130 - kDesignTextHeight - 5 - 4 * itemHeight) / 2;
    for (int i = 0; i < 4; ++i) {
        const std::wstring caption = Widen(measurement::texts::kTestCaptions[static_cast<std::size_t>(i)]);
        const DWORD style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
        rgAlgoItems[i] = MakeControl(rgAlgo, L"BUTTON", caption.c_str(), style, idRgAlgoItem0 + i, 5,
                                     topMargin + i * itemHeight, 204 - 10, itemHeight);
    }
    SendMessageW(rgAlgoItems[0], BM_SETCHECK, BST_CHECKED, 0); // ItemIndex 0

    edIter = MakeControl(panSettings, L"EDIT", L"4000000", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, idEdIter,
                         16, 57, 121, 21, WS_EX_CLIENTEDGE);

    GroupBox1 = MakeControl(panSettings, L"BUTTON", L"Счётчик среднего времени", group, idGroupBox1, 8, 258,
                            204, 95, WS_EX_CONTROLPARENT);
    Button1 = MakeControl(GroupBox1, L"BUTTON", L"Обнулить", button, idButton1, 11, 24, 182, 25);

    GroupBox2 = MakeControl(panSettings, L"BUTTON", L"Автоматика", group, idGroupBox2, 8, 359, 204, 98,
                            WS_EX_CONTROLPARENT);
    edAutoIter = MakeControl(GroupBox2, L"EDIT", L"50", ES_AUTOHSCROLL | WS_TABSTOP, idEdAutoIter, 112, 17,
                             49, 21, WS_EX_CLIENTEDGE);
    btnAutoStart = MakeControl(GroupBox2, L"BUTTON", L"Запустить", button, idBtnAutoStart, 16, 64, 75, 25);
    cbDraw = MakeControl(GroupBox2, L"BUTTON", L"Отображать", BS_AUTOCHECKBOX | WS_TABSTOP, idCbDraw, 16, 41,
                         97, 17);

    labStatus = MakeLabel(panSettings, L"labStatus", idLabStatus, 8, 220);
    labCodeTime = MakeLabel(panSettings, L"labCodeTime", idLabCodeTime, 8, 239);
    Label1 = MakeLabel(panSettings, L"Кол-во проверок за раз:", idLabel1, 16, 38);
    labMeanTime = MakeLabel(GroupBox1, L"labMeanTime", idLabMeanTime, 16, 74);
    labCount = MakeLabel(GroupBox1, L"Кол-во операций", idLabCount, 16, 55);
    Label2 = MakeLabel(GroupBox2, L"Кол-во имитаций:", idLabel2, 16, 22);

    for (HWND container : {rgAlgo, GroupBox1, GroupBox2})
        SetWindowSubclass(container, ContainerProc, 0, 0);
    // The conversion reads the whole text: a limit would cut a long paste silently, and a failed
    // run would quote text the user never typed.
    for (HWND edit : {edIter, edAutoIter})
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    ReadDecimalSeparator();
}

void TFormMain::LayOut()
{
    // The panel keeps its width at the right edge; the drawing area takes the rest.
    RECT client;
    GetClientRect(handle_, &client);
    MoveWindow(panSettings, client.right - Scale(kPanelWidth), 0, Scale(kPanelWidth), client.bottom, TRUE);
}

void TFormMain::Paint()
{
    // The window's own colour (clBtnFace) until the next tick draws the area; double-buffered,
    // the fill goes through a memory bitmap so that a repaint never flickers.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(handle_, &paint);
    const RECT& r = paint.rcPaint;
    if (doubleBuffered_ && r.right > r.left && r.bottom > r.top) {
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right - r.left, r.bottom - r.top);
        HGDIOBJ old = SelectObject(memory, bitmap);
        RECT local{0, 0, r.right - r.left, r.bottom - r.top};
        FillRect(memory, &local, GetSysColorBrush(COLOR_BTNFACE));
        BitBlt(dc, r.left, r.top, local.right, local.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    } else {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    EndPaint(handle_, &paint);
}

void TFormMain::ReadDecimalSeparator()
{
    wchar_t separator[8] = L".";
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0)
        decimalSeparator_ = Narrow(separator);
}

void TFormMain::CopyLastRun()
{
    // Before the first run there is nothing to repeat, and the clipboard keeps what it holds.
    const auto& lastRun = model_.LastRun();
    if (!lastRun || !OpenClipboard(handle_))
        return;
    const std::wstring command = Widen(measurement::CheckCommand(*lastRun));
    const std::size_t bytes = (command.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), command.c_str(), bytes);
        GlobalUnlock(memory);
        EmptyClipboard();
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

// --- Handlers -----------------------------------------------------------------------------

void TFormMain::FormCreate()
{
    doubleBuffered_ = true;
    NewTriangle();
    SetCaption(labStatus, measurement::texts::kTriangleCreated);
    ClearStats();
    ShowStats();
}

void TFormMain::RenderTimerTimer()
{
    // Straight onto the window, not through WM_PAINT; the panel, a child window, is clipped out
    // and stays on top.
    HDC dc = GetDC(handle_);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    const COLORREF clWindow = GetSysColor(COLOR_WINDOW);
    const COLORREF clBlack = RGB(0, 0, 0);

    SetDCBrushColor(dc, clWindow);
    SetDCPenColor(dc, clWindow);
    Rectangle(dc, 0, 0, ClientWidth(), ClientHeight());

    SetDCBrushColor(dc, clBlack);
    SetDCPenColor(dc, clBlack);
    const measurement::Triangle& t = model_.TriPts();
    MoveToEx(dc, t[0], t[1], nullptr);
    LineTo(dc, t[2], t[3]);
    LineTo(dc, t[4], t[5]);
    LineTo(dc, t[0], t[1]);
    const measurement::PixelPoint p = model_.CheckPt();
    Ellipse(dc, p.X - 2, p.Y - 2, p.X + 2, p.Y + 2);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    ReleaseDC(handle_, dc);
}

void TFormMain::btnTriDrawClick()
{
    NewTriangle();
    SetCaption(labStatus, measurement::texts::kTriangleCreated);
}

void TFormMain::FormClick()
{
    model_.SetCheckPt(model_.MousePt());
    RunCheck();
}

void TFormMain::FormMouseMove(int X, int Y)
{
    model_.SetMousePt({X, Y});
}

void TFormMain::Button1Click()
{
    ClearStats();
    ShowStats();
}

void TFormMain::FormDestroy()
{
    ClearStats();
}

void TFormMain::btnAutoStartClick()
{
    model_.RunBatch();
}

// --- measurement::FormView ----------------------------------------------------------------

namespace {

RECT ClientRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

std::string TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

} // namespace

std::int32_t TFormMain::ClientWidth() const
{
    return ClientRect(handle_).right;
}
std::int32_t TFormMain::ClientHeight() const
{
    return ClientRect(handle_).bottom;
}
std::int32_t TFormMain::PanelWidth() const
{
    RECT rect{};
    GetWindowRect(panSettings, &rect);
    return rect.right - rect.left;
}
std::string TFormMain::IterText() const
{
    return TextOf(edIter);
}
std::string TFormMain::AutoIterText() const
{
    return TextOf(edAutoIter);
}
int TFormMain::AlgoIndex() const
{
    for (int i = 0; i < 4; ++i)
        if (SendMessageW(rgAlgoItems[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return i;
    return -1;
}
std::string TFormMain::DecimalSeparator() const
{
    return decimalSeparator_;
}
void TFormMain::SetStatusText(std::string_view text)
{
    SetCaption(labStatus, text);
}
void TFormMain::SetCodeTimeText(std::string_view text)
{
    SetCaption(labCodeTime, text);
}
void TFormMain::SetCountText(std::string_view text)
{
    SetCaption(labCount, text);
}
void TFormMain::SetMeanTimeText(std::string_view text)
{
    SetCaption(labMeanTime, text);
}
void TFormMain::ProcessMessages()
{
    TApplication::ProcessMessages();
}
