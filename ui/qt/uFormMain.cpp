#include "uFormMain.h"

#include "Application.h"
#include "measurement/DrawingArea.h"
#include "measurement/Report.h"
#include "measurement/RunTimeLib.h"
#include "measurement/Texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <limits>
#include <utility>

namespace {

constexpr int kPanelWidth = 220;
constexpr int kRenderInterval = 50; // ms

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Widget, typename... Args>
Widget* Make(QWidget* parent, const char* name, QRect geometry, Args&&... args)
{
    auto* widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// Labels size themselves to their text, from their top-left corner.
QLabel* MakeLabel(QWidget* parent, const char* name, QPoint at, std::string_view caption)
{
    auto* label = Make<QLabel>(parent, name, QRect(at, QSize(1, 13)));
    label->setTextFormat(Qt::PlainText);
    label->setText(FromUtf8(caption));
    label->adjustSize();
    return label;
}

void SetCaption(QLabel* label, std::string_view text)
{
    label->setText(FromUtf8(text));
    label->adjustSize();
}

} // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setMouseTracking(true);
}

// Mouse events over the panel belong to the panel: the form must not see them as its own.
void TPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
void TPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
void TPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
void TPanel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setGeometry(8, 18 + 26 * i, 188, 20);
        group_->addButton(button, i);
    }
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

TFormMain::TFormMain(measurement::RandomBelow random, QWidget* parent)
    : QWidget(parent), model_(*this, measurement::GetTickCount, std::move(random))
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("FormMain"));
    // Tahoma where it exists; Liberation Sans has nearly its widths, so the design fits.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    setFont(font);
    resize(measurement::kDrawingAreaWidth + kPanelWidth, measurement::kDrawingAreaHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    panSettings =
        Make<TPanel>(this, "panSettings",
                     QRect(measurement::kDrawingAreaWidth, 0, kPanelWidth, measurement::kDrawingAreaHeight));
    labStatus = MakeLabel(panSettings, "labStatus", {8, 220}, "labStatus");
    labCodeTime = MakeLabel(panSettings, "labCodeTime", {8, 239}, "labCodeTime");
    Label1 = MakeLabel(panSettings, "Label1", {16, 38}, "Кол-во проверок за раз:");
    btnTriDraw =
        Make<QPushButton>(panSettings, "btnTriDraw", {8, 8, 204, 25}, FromUtf8("Нарисовать треугольник"));

    QStringList captions;
    for (const std::string_view caption : measurement::texts::kTestCaptions)
        captions << FromUtf8(caption);
    rgAlgo =
        Make<TRadioGroup>(panSettings, "rgAlgo", {8, 84, 204, 130}, FromUtf8("Выбор алгоритма"), captions);
    rgAlgo->SetItemIndex(0);
    edIter = Make<QLineEdit>(panSettings, "edIter", {16, 57, 121, 21}, QStringLiteral("4000000"));

    GroupBox1 =
        Make<QGroupBox>(panSettings, "GroupBox1", {8, 258, 204, 95}, FromUtf8("Счётчик среднего времени"));
    labMeanTime = MakeLabel(GroupBox1, "labMeanTime", {16, 74}, "labMeanTime");
    labCount = MakeLabel(GroupBox1, "labCount", {16, 55}, "Кол-во операций");
    Button1 = Make<QPushButton>(GroupBox1, "Button1", {11, 24, 182, 25}, FromUtf8("Обнулить"));

    GroupBox2 = Make<QGroupBox>(panSettings, "GroupBox2", {8, 359, 204, 98}, FromUtf8("Автоматика"));
    Label2 = MakeLabel(GroupBox2, "Label2", {16, 22}, "Кол-во имитаций:");
    edAutoIter = Make<QLineEdit>(GroupBox2, "edAutoIter", {112, 17, 49, 21}, QStringLiteral("50"));
    btnAutoStart = Make<QPushButton>(GroupBox2, "btnAutoStart", {16, 64, 75, 25}, FromUtf8("Запустить"));
    cbDraw = Make<QCheckBox>(GroupBox2, "cbDraw", {16, 41, 97, 17}, FromUtf8("Отображать"));
    // The conversion reads the whole text: Qt's default limit would cut a long paste silently
    // and a failed run would quote text the user never typed.
    for (QLineEdit* edit : {edIter, edAutoIter})
        edit->setMaxLength(std::numeric_limits<int>::max());

    // Tab order: the panel's controls top to bottom, then each group's own.
    QWidget::setTabOrder(btnTriDraw, rgAlgo);
    QWidget::setTabOrder(rgAlgo, edIter);
    QWidget::setTabOrder(edIter, Button1);
    QWidget::setTabOrder(Button1, edAutoIter);
    QWidget::setTabOrder(edAutoIter, btnAutoStart);
    QWidget::setTabOrder(btnAutoStart, cbDraw);
    btnTriDraw->setFocus();

    RenderTimer = new QTimer(this);
    RenderTimer->setObjectName(QStringLiteral("RenderTimer"));
    RenderTimer->setInterval(kRenderInterval);

    connect(btnTriDraw, &QPushButton::clicked, this, [this] { Handle([this] { btnTriDrawClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Handle([this] { Button1Click(); }); });
    connect(btnAutoStart, &QPushButton::clicked, this, [this] { Handle([this] { btnAutoStartClick(); }); });
    connect(RenderTimer, &QTimer::timeout, this, [this] { Handle([this] { RenderTimerTimer(); }); });

    decimalSeparator_ = QLocale().decimalPoint().toStdString();
    FormCreate();
    RenderTimer->start();
}

TFormMain::~TFormMain()
{
    RenderTimer->stop();
    FormDestroy();
}

template <typename Handler>
void TFormMain::Handle(Handler&& handler)
{
    ++handlerDepth_;
    TApplication::Guard(std::forward<Handler>(handler));
    if (--handlerDepth_ == 0 && closePending_) {
        closePending_ = false;
        close();
    }
}

// --- Handlers ---------------------------------------------------------------------------

void TFormMain::FormCreate()
{
    // Qt widgets are always double-buffered, so there is nothing to switch on.
    NewTriangle();
    SetCaption(labStatus, measurement::texts::kTriangleCreated);
    ClearStats();
    ShowStats();
}

void TFormMain::RenderTimerTimer()
{
    const QColor clWindow = palette().color(QPalette::Base);
    const QColor clBlack = Qt::black;
    canvas_.SetSize(size());

    canvas_.Brush.Color = clWindow;
    canvas_.Pen.Color = clWindow;
    canvas_.Rectangle(0, 0, ClientWidth(), ClientHeight());

    canvas_.Brush.Color = clBlack;
    canvas_.Pen.Color = clBlack;
    const measurement::Triangle& t = model_.TriPts();
    canvas_.MoveTo(t[0], t[1]);
    canvas_.LineTo(t[2], t[3]);
    canvas_.LineTo(t[4], t[5]);
    canvas_.LineTo(t[0], t[1]);
    const measurement::PixelPoint p = model_.CheckPt();
    canvas_.Ellipse(p.X - 2, p.Y - 2, p.X + 2, p.Y + 2);

    repaint(); // straight onto the screen, as the tick happens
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

// --- Window events ----------------------------------------------------------------------

void TFormMain::mousePressEvent(QMouseEvent* event)
{
    // Only presses on the drawing area arrive here; the panel keeps its own.
    if (event->button() == Qt::LeftButton)
        clickArmed_ = true;
}

void TFormMain::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double-click is not a click (Qt's default would treat it as a press).
    clickArmed_ = false;
}

void TFormMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !std::exchange(clickArmed_, false))
        return;
    // The form holds the mouse from the press on, so the release may be anywhere; only a
    // release inside the client area makes a click.
    if (rect().contains(event->position().toPoint()))
        Handle([this] { FormClick(); });
}

void TFormMain::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Handle([this, at] { FormMouseMove(at.x(), at.y()); });
}

void TFormMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window)); // clBtnFace, until the next tick
    painter.drawImage(0, 0, canvas_.Image());
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    // The panel keeps its width at the right edge; the drawing area takes the rest.
    panSettings->setGeometry(width() - kPanelWidth, 0, kPanelWidth, height());
    QWidget::resizeEvent(event);
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // A run or batch in progress finishes first; the window closes when it returns.
    if (handlerDepth_ > 0) {
        closePending_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TFormMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        decimalSeparator_ = QLocale().decimalPoint().toStdString();
    QWidget::changeEvent(event);
}

void TFormMain::keyPressEvent(QKeyEvent* event)
{
    // An edit field copies its own text; everywhere else Ctrl+C copies the last run.
    if (!event->matches(QKeySequence::Copy) || qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (const auto& lastRun = model_.LastRun())
        QGuiApplication::clipboard()->setText(FromUtf8(measurement::CheckCommand(*lastRun)));
    event->accept();
}

// --- measurement::FormView --------------------------------------------------------------

std::int32_t TFormMain::ClientWidth() const
{
    return width();
}
std::int32_t TFormMain::ClientHeight() const
{
    return height();
}
std::int32_t TFormMain::PanelWidth() const
{
    return panSettings->width();
}
std::string TFormMain::IterText() const
{
    return edIter->text().toStdString();
}
std::string TFormMain::AutoIterText() const
{
    return edAutoIter->text().toStdString();
}
int TFormMain::AlgoIndex() const
{
    return rgAlgo->ItemIndex();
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
    QCoreApplication::processEvents();
}
