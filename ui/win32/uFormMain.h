#pragma once

// The main window on Windows. How the parts meet:
//  - TFormMain creates its controls from the design values, scaled by the measured height of
//    "0" in the form's font against the design's 13, and one window procedure hands each
//    message to a handler named after the component and the event (FormClick, btnTriDrawClick,
//    ...). Every control is a real child window: the panel and the group boxes hold theirs and
//    pass their notifications up to the form.
//  - The scene, the measured run, the statistics, the batch, the texts and the copied command
//    live in measurement/, which the window reaches through measurement::FormView.
//  - Every handler runs through Handle(): errors go to the application's standard error report,
//    and a close request that arrives while a handler runs (runs process pending messages, so
//    handlers nest) waits until the outermost one returns.
//  - RenderTimer draws the drawing area every 50 ms straight onto the window's device context
//    with GDI; WM_PAINT only fills the window with its own colour, through a memory bitmap.
//  - Ctrl+C outside the edit fields reaches the form as WM_COPY and copies the command that
//    repeats the last run.

#include "measurement/FormModel.h"
#include "measurement/FormView.h"

#include <windows.h>

#include <memory>
#include <string>

class TFormMain : private measurement::FormView {
public:
    /// `random` draws below a bound; the program passes its clock-seeded generator.
    explicit TFormMain(measurement::RandomBelow random);
    ~TFormMain() override;
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    /// Creates the window and its controls (FormCreate runs then); false if the system refused.
    bool Create(HINSTANCE instance);
    /// Shows the window as the process was asked to (normal, minimised or maximised).
    void Show(int showCommand);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR data);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void ButtonClicked(WORD id);
    void LeftButtonUp(LPARAM lParam);
    void Activated(WPARAM wParam);

    // Handlers.
    void FormCreate();
    void RenderTimerTimer();
    void btnTriDrawClick();
    void FormClick();
    void FormMouseMove(int X, int Y);
    void Button1Click();
    void FormDestroy();
    void btnAutoStartClick();

    // Measurement operations.
    void NewTriangle() { model_.NewTriangle(); }
    void RunCheck() { model_.RunCheck(); }
    void ClearStats() { model_.ClearStats(); }
    void ShowStats() { model_.ShowStats(); }

    template <typename Handler>
    void Handle(Handler&& handler);

    void CreateControls();
    HWND MakeControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id,
                     int left, int top, int width, int height, DWORD exStyle = 0);
    HWND MakeLabel(HWND parent, const wchar_t* text, int id, int left, int top);
    void SetCaption(HWND label, std::string_view text);
    int Scale(int designValue) const;
    void LayOut();
    void Paint();
    void CopyLastRun();
    void ReadDecimalSeparator();

    // measurement::FormView
    std::int32_t ClientWidth() const override;
    std::int32_t ClientHeight() const override;
    std::int32_t PanelWidth() const override;
    std::string IterText() const override;
    std::string AutoIterText() const override;
    int AlgoIndex() const override;
    std::string DecimalSeparator() const override;
    void SetStatusText(std::string_view text) override;
    void SetCodeTimeText(std::string_view text) override;
    void SetCountText(std::string_view text) override;
    void SetMeanTimeText(std::string_view text) override;
    void ProcessMessages() override;

    HWND handle_ = nullptr; // FormMain

    // Components: child windows, destroyed with the form.
    HWND panSettings = nullptr;
    HWND btnTriDraw = nullptr;
    HWND rgAlgo = nullptr;
    HWND rgAlgoItems[4] = {};
    UINT_PTR RenderTimer = 0;
    HWND labStatus = nullptr;
    HWND labCodeTime = nullptr;
    HWND edIter = nullptr;
    HWND Label1 = nullptr;
    HWND GroupBox1 = nullptr;
    HWND Button1 = nullptr;
    HWND labMeanTime = nullptr;
    HWND labCount = nullptr;
    HWND GroupBox2 = nullptr;
    HWND Label2 = nullptr;
    HWND edAutoIter = nullptr;
    HWND btnAutoStart = nullptr;
    HWND cbDraw = nullptr;

    measurement::FormModel model_;
    HFONT font_ = nullptr;
    int textHeight_ = 13; // the measured height of "0" in the form's font
    bool doubleBuffered_ = false;
    std::string decimalSeparator_ = ".";
    HWND lastFocus_ = nullptr;
    bool clickArmed_ = false; // the left button went down on the drawing area
    int handlerDepth_ = 0;    // handlers on the stack; > 1 while one nests inside a run
    bool closePending_ = false;
};
