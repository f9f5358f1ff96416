#pragma once

// The main window. How the parts meet:
//  - TFormMain builds its controls from the design values and binds each window event to a
//    handler named after the component and the event (FormClick, btnTriDrawClick, ...).
//  - The scene, the measured run, the statistics and the batch live in measurement::FormModel, which
//    the window owns and which sees the window only through measurement::FormView.
//  - Every handler runs through Handle(): errors go to the application's standard error report,
//    and a close request that arrives while a handler runs (runs process pending events, so
//    handlers nest) waits until the outermost one returns.
//  - RenderTimer draws the drawing area every 50 ms onto a Canvas; paintEvent shows the last frame.
//  - Ctrl+C outside the edit fields copies the trilab-cli command that repeats the last run: the
//    window shows no coordinates, and the vertices' order changes the answers.

#include "Canvas.h"
#include "measurement/FormModel.h"
#include "measurement/FormView.h"

#include <QGroupBox>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

/// The settings panel: a plain frame that keeps mouse events over it from reaching the form.
class TPanel : public QFrame {
public:
    explicit TPanel(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

/// A captioned group of exclusive choices; ItemIndex is the position of the chosen one, or -1.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int ItemIndex() const;
    void SetItemIndex(int index);

private:
    QButtonGroup* group_;
};

class TFormMain : public QWidget, private measurement::FormView {
public:
    /// `random` draws below a bound; the program passes its clock-seeded generator.
    explicit TFormMain(measurement::RandomBelow random, QWidget* parent = nullptr);
    ~TFormMain() override;

    /// Read-only view of the scene and statistics, for tests and diagnostics.
    const measurement::FormModel& State() const { return model_; }
    /// The last frame the timer drew.
    const QImage& Frame() const { return canvas_.Image(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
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

    // Components, owned by their Qt parents.
    TPanel* panSettings;
    QPushButton* btnTriDraw;
    TRadioGroup* rgAlgo;
    QTimer* RenderTimer;
    QLabel* labStatus;
    QLabel* labCodeTime;
    QLineEdit* edIter;
    QLabel* Label1;
    QGroupBox* GroupBox1;
    QPushButton* Button1;
    QLabel* labMeanTime;
    QLabel* labCount;
    QGroupBox* GroupBox2;
    QLabel* Label2;
    QLineEdit* edAutoIter;
    QPushButton* btnAutoStart;
    QCheckBox* cbDraw;

    measurement::FormModel model_;
    Canvas canvas_;
    std::string decimalSeparator_;
    bool clickArmed_ = false; // the left button went down on the drawing area
    int handlerDepth_ = 0;    // handlers on the stack; > 1 while one nests inside a run
    bool closePending_ = false;
};
