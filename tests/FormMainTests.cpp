// Drives the real window with Qt's offscreen platform: no display needed.

#include "Application.h"
#include "uFormMain.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sstream>
#include <vector>

#ifdef TRILAB_TEST_WITH_CLI
#include "Cli.h"
#endif

// Readable failure messages for Qt values.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// These overloads stand outside the unnamed namespace because gtest finds PrintTo by
// argument-dependent lookup, and Qt's types live in the global namespace.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << l.join(", ").toStdString();
}
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << "x" << s.height();
}

namespace {

/// Random draws that replay `values` in a cycle, so the triangle is known.
measurement::RandomBelow Scripted(std::vector<std::int32_t> values)
{
    // The position is shared through a pointer, so a copy of the generator continues the same
    // sequence and does not start again at the first value.
    auto next = std::make_shared<std::size_t>(0);
    // The requested limit is ignored, so the scripted values must already suit the window. The
    // list must not be empty, since the index is taken modulo its size; with six values the
    // seventh draw gives the first again.
    return [values = std::move(values), next](std::int32_t) { return values[(*next)++ % values.size()]; };
}

// Vertices as x, y pairs: A (10, 10), B (200, 50), C (60, 180). A triangle uses up all six values,
// so drawing a new one gives the same triangle.
const std::vector<std::int32_t> kT1{10, 10, 200, 50, 60, 180};
// A and B share y = 10, so the lines test divides by zero when it examines edge A-B.
const std::vector<std::int32_t> kHorizontalAB{10, 10, 200, 10, 100, 150};

// Looks the control up by object name and type, so a control of another type counts as missing
// too. The failure is not fatal because the function returns a value; it names the control before
// a caller uses the null pointer.
template <typename T = QWidget>
T* Child(const QWidget& form, const char* name)
{
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QString Text(const QWidget& form, const char* label)
{
    return Child<QLabel>(form, label)->text();
}

// sendEvent delivers directly and returns when the handler is done, so a test can check the result
// on its next line. The position is in the target's own coordinates, and the caller chooses the
// receiver, as no real pointer is involved.
void Mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A move carries no button of its own; a drag is expressed through the buttons held.
void MoveTo(QWidget* target, QPoint pos, Qt::MouseButtons held = Qt::NoButton)
{
    Mouse(target, QEvent::MouseMove, pos, Qt::NoButton, held);
}

void Press(QWidget* target, QPoint pos)
{
    Mouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}
// The buttons held are empty because Qt reports the state after the event, when the left button is
// already up.
void Release(QWidget* target, QPoint pos)
{
    Mouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton, {});
}

// Sends no move first, so the form's last known mouse position stays what it was. Tests use this
// to separate that position from the click's own.
void Click(QWidget* target, QPoint pos)
{
    Press(target, pos);
    Release(target, pos);
}

class FormMainTest : public testing::Test {
protected:
    // Building the form takes the first six draws for its triangle; later draws continue from
    // there. The check for exposure is a non-fatal one because gtest's fatal assertions return
    // from the function, which a constructor does not allow.
    explicit FormMainTest(std::vector<std::int32_t> draws = kT1) : form(Scripted(std::move(draws)))
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The design value is 4000000 checks for each run; 1000 keeps the tests short.
        Child<QLineEdit>(form, "edIter")->setText(QStringLiteral("1000"));
    }

    /// Moves the mouse over the drawing area to `at` and clicks there.
    void ClickAt(QPoint at)
    {
        // The move has to come first: a run tests the last position the form saw, not the position
        // in the click.
        MoveTo(&form, at);
        Click(&form, at);
    }

    TFormMain form;
};

TEST_F(FormMainTest, StartsWithTheDesignTextsAndFocus)
{
    EXPECT_EQ(form.windowTitle(), "FormMain");
    EXPECT_EQ(form.size(), QSize(906, 491));
    EXPECT_EQ(Text(form, "labStatus"), "Треугольник создан");
    EXPECT_EQ(Text(form, "labCodeTime"), "labCodeTime");
    EXPECT_EQ(Text(form, "labCount"), "Всего итераций: 0");
    EXPECT_EQ(Text(form, "labMeanTime"), "Среднее время: 0");
    EXPECT_EQ(Child<QLineEdit>(form, "edAutoIter")->text(), "50");
    EXPECT_EQ(form.focusWidget(), Child(form, "btnTriDraw"));
    EXPECT_EQ(form.State().TriPts(), (measurement::Triangle{10, 10, 200, 50, 60, 180}));
    EXPECT_FALSE(Child<QCheckBox>(form, "cbDraw")->isChecked());

    auto* rgAlgo = Child<TRadioGroup>(form, "rgAlgo");
    EXPECT_EQ(rgAlgo->ItemIndex(), 0);
    // The buttons come in child order, so the indexes below match the choices from top to bottom
    // and the values passed to SetItemIndex.
    const QList<QRadioButton*> items = rgAlgo->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "По площадям");
    EXPECT_EQ(items[3]->text(), "По пересечению прямых");
}

TEST(FormMainDesign, EditFieldDefault)
{
    // Builds its own form because the fixture overwrites this field.
    TFormMain form(Scripted(kT1));
    EXPECT_EQ(Child<QLineEdit>(form, "edIter")->text(), "4000000");
}

struct Placement {
    const char* name;
    const char* parent;
    // A width of 0 marks a label: only its position is then compared.
    QRect geometry;
    const char* caption; // "" where the control has none
};

const Placement kPlacements[] = {
    {"panSettings", "FormMain", {686, 0, 220, 491}, ""},
    {"btnTriDraw", "panSettings", {8, 8, 204, 25}, "Нарисовать треугольник"},
    {"rgAlgo", "panSettings", {8, 84, 204, 130}, "Выбор алгоритма"},
    {"edIter", "panSettings", {16, 57, 121, 21}, ""},
    {"GroupBox1", "panSettings", {8, 258, 204, 95}, "Счётчик среднего времени"},
    {"Button1", "GroupBox1", {11, 24, 182, 25}, "Обнулить"},
    {"GroupBox2", "panSettings", {8, 359, 204, 98}, "Автоматика"},
    {"edAutoIter", "GroupBox2", {112, 17, 49, 21}, ""},
    {"btnAutoStart", "GroupBox2", {16, 64, 75, 25}, "Запустить"},
    {"cbDraw", "GroupBox2", {16, 41, 97, 17}, "Отображать"},
    {"Label1", "panSettings", {16, 38, 0, 0}, "Кол-во проверок за раз:"},
    {"Label2", "GroupBox2", {16, 22, 0, 0}, "Кол-во имитаций:"},
    {"labStatus", "panSettings", {8, 220, 0, 0}, "Треугольник создан"},
    {"labCount", "GroupBox1", {16, 55, 0, 0}, "Всего итераций: 0"},
};

class FormMainPlacement : public testing::TestWithParam<Placement> {};

TEST_P(FormMainPlacement, DesignValues)
{
    TFormMain form(Scripted(kT1));
    const Placement& p = GetParam();
    QWidget* widget = Child(form, p.name);
    // Fatal, because the next line dereferences the widget.
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), p.parent);
    if (p.geometry.width() > 0) {
        EXPECT_EQ(widget->geometry(), p.geometry);
    } else {
        // Labels size themselves to their text.
        EXPECT_EQ(widget->pos(), p.geometry.topLeft());
        // The size depends on the font in use, so it is compared with the label's own size hint
        // and not with fixed pixels.
        EXPECT_EQ(widget->size(), widget->sizeHint());
    }
    // Stays empty for the panel and the edit fields, which match none of the casts; a null QString
    // compares equal to the "" of the table. Push buttons and the check box both match
    // QAbstractButton.
    QString caption;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        caption = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        caption = group->title();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        caption = label->text();
    EXPECT_EQ(caption, QString::fromUtf8(p.caption));
}

INSTANTIATE_TEST_SUITE_P(Controls, FormMainPlacement, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<Placement>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(FormMainTest, PanelKeepsItsWidthAtTheRightEdgeThroughResizes)
{
    // The panel's left edge is the client width less 220: 1200 - 220 = 980, and below 300 - 220 =
    // 80. Its height follows the window.
    form.resize(1200, 600);
    EXPECT_EQ(Child(form, "panSettings")->geometry(), QRect(980, 0, 220, 600));
    form.resize(300, 200);
    EXPECT_EQ(Child(form, "panSettings")->geometry(), QRect(80, 0, 220, 200));
}

TEST_F(FormMainTest, TabGoesDownThePanel)
{
    // QApplication::focusWidget returns a widget only while a window of the application is active,
    // so the test waits for that before it sends keys.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Child(form, "btnTriDraw")->setFocus();
    QStringList chain;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        // Inside rgAlgo the focus lands on a radio button without an object name, so the parent's
        // name stands for the group.
        chain << (w->objectName().isEmpty() ? w->parentWidget()->objectName() : w->objectName());
    }
    EXPECT_EQ(chain, QStringList({"rgAlgo", "edIter", "Button1", "edAutoIter", "btnAutoStart", "cbDraw"}));
}

TEST_F(FormMainTest, ClickRunsTheChosenTestAtTheLastMousePosition)
{
    ClickAt({80, 80});
    EXPECT_EQ(Text(form, "labStatus"), "Точка в треугольнике!");
    // The time differs from run to run, so only the shape of the text is checked. The mean must
    // have four decimals, with either separator.
    EXPECT_TRUE(Text(form, "labCodeTime").contains(QRegularExpression("^Время выполнения кода: \\d+$")));
    EXPECT_EQ(Text(form, "labCount"), "Всего итераций: 1");
    EXPECT_TRUE(Text(form, "labMeanTime").contains(QRegularExpression("^Среднее время: \\d+[.,]\\d{4}$")));

    // The side test calls an edge point of this triangle outside; the click's own position is
    // ignored in favour of the last move.
    Child<TRadioGroup>(form, "rgAlgo")->findChildren<QRadioButton*>()[1]->click();
    // The move sets the point to be tested, and the click is then sent elsewhere on purpose.
    MoveTo(&form, {105, 30});
    Click(&form, {300, 300});
    EXPECT_EQ(form.State().CheckPt(), (measurement::PixelPoint{105, 30}));
    EXPECT_EQ(Text(form, "labStatus"), "Точка ВНЕ треугольника");
    EXPECT_EQ(Text(form, "labCount"), "Всего итераций: 2");
}

TEST_F(FormMainTest, ReleaseOverThePanelTestsThePointUnderIt)
{
    MoveTo(&form, {100, 100});
    Press(&form, {100, 100});
    // x = 800 is over the panel, which covers 686 to 905, yet still inside the client area. The
    // event goes to the form, as it does in real use during a drag.
    MoveTo(&form, {800, 100}, Qt::LeftButton); // the form holds the mouse while the button is down
    Release(&form, {800, 100});
    EXPECT_EQ(form.State().CheckPt(), (measurement::PixelPoint{800, 100}));
    EXPECT_EQ(form.State().RunCount(), 1);
}

TEST_F(FormMainTest, ReleaseOutsideTheClientAreaRunsNothing)
{
    MoveTo(&form, {100, 100});
    Press(&form, {100, 100});
    // x = 950 is past the client width of 906. The position is still recorded, but the release
    // starts no run.
    MoveTo(&form, {950, 100}, Qt::LeftButton);
    Release(&form, {950, 100});
    EXPECT_EQ(form.State().MousePt(), (measurement::PixelPoint{950, 100}));
    EXPECT_EQ(form.State().RunCount(), 0);
}

TEST_F(FormMainTest, ThePanelKeepsItsOwnMouseEvents)
{
    QWidget* panel = Child(form, "panSettings");
    MoveTo(&form, {50, 60});
    // Qt passes a mouse event that a widget does not accept on to its parent, so the form would
    // see these if the panel let them through. Its recorded position must remain (50, 60).
    MoveTo(panel, {100, 300});
    Click(panel, {100, 300});
    EXPECT_EQ(form.State().MousePt(), (measurement::PixelPoint{50, 60}));
    EXPECT_EQ(form.State().RunCount(), 0);
}

TEST_F(FormMainTest, DoubleClickPerformsOneRun)
{
    MoveTo(&form, {80, 80});
    // What the system reports for a double-click: press, release, press, double-click, release.
    Press(&form, {80, 80});
    Release(&form, {80, 80});
    Press(&form, {80, 80});
    Mouse(&form, QEvent::MouseButtonDblClick, {80, 80}, Qt::LeftButton, Qt::LeftButton);
    Release(&form, {80, 80});
    // The sequence holds two releases over the form, but must count as one run.
    EXPECT_EQ(form.State().RunCount(), 1);
}

TEST_F(FormMainTest, ResetClearsTheStatisticsOnly)
{
    ClickAt({80, 80});
    // Taken after the run, so it holds the verdict and not the starting text; the reset must leave
    // it there.
    const QString status = Text(form, "labStatus");
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(Text(form, "labCount"), "Всего итераций: 0");
    EXPECT_EQ(Text(form, "labMeanTime"), "Среднее время: 0");
    EXPECT_EQ(Text(form, "labStatus"), status);
}

TEST_F(FormMainTest, NewTriangleKeepsThePointAndTheStatistics)
{
    ClickAt({80, 80});
    Child<QPushButton>(form, "btnTriDraw")->click();
    EXPECT_EQ(Text(form, "labStatus"), "Треугольник создан");
    EXPECT_EQ(Text(form, "labCount"), "Всего итераций: 1");
    EXPECT_EQ(form.State().CheckPt(), (measurement::PixelPoint{80, 80}));
}

TEST_F(FormMainTest, StartButtonRunsABatch)
{
    // With 0 checks for each run the batch costs no time, yet every run is still counted: the 3
    // comes from edAutoIter alone.
    Child<QLineEdit>(form, "edIter")->setText(QStringLiteral("0"));
    Child<QLineEdit>(form, "edAutoIter")->setText(QStringLiteral("3"));
    Child<QPushButton>(form, "btnAutoStart")->click();
    EXPECT_EQ(Text(form, "labCount"), "Всего итераций: 3");
    EXPECT_EQ(form.State().RunCount(), 3);
}

TEST_F(FormMainTest, DecimalSeparatorFollowsTheLocale)
{
    Child<QLineEdit>(form, "edIter")->setText(QStringLiteral("0"));
    // A default-constructed QLocale is the current default. It is put back on the last line, which
    // is reached even after a failed check because the checks here are not fatal.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    QEvent change(QEvent::LocaleChange);
    // QLocale::setDefault does not itself notify widgets, so the change event is sent by hand to
    // make the form take up the new separator.
    QApplication::sendEvent(&form, &change);
    ClickAt({80, 80});
    EXPECT_TRUE(Text(form, "labMeanTime").contains(QRegularExpression("^Среднее время: \\d+,\\d{4}$")));

    QLocale::setDefault(QLocale(QLocale::English));
    QApplication::sendEvent(&form, &change);
    ClickAt({80, 80});
    EXPECT_TRUE(Text(form, "labMeanTime").contains(QRegularExpression("^Среднее время: \\d+\\.\\d{4}$")));
    QLocale::setDefault(saved);
}

TEST_F(FormMainTest, CloseDuringARunWaitsForItToEnd)
{
    bool visibleAfterClose = false;
    // A timer of 0 fires as soon as events are processed, and that first happens inside the run
    // started by ClickAt below.
    QTimer::singleShot(0, &form, [&] {
        form.close();
        // Read right after close() returns, while the run is still going: the window must still be
        // visible then and hidden once the run has ended.
        visibleAfterClose = form.isVisible();
    });
    Child<QLineEdit>(form, "edIter")->setText(QStringLiteral("0"));
    ClickAt({80, 80}); // the run processes pending events: the close request arrives inside it
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.State().RunCount(), 1);
}

// Ctrl+C copies the command that repeats the last run; trilab-cli's answer for the chosen test
// is the window's verdict.
struct CopyCase {
    const char* name;
    // Index in the window's radio group; testId names the same test as the first word of a row in
    // trilab-cli's output.
    int test;           // the window's choice
    const char* testId; // trilab-cli's name of it
    QPoint point;
};

// Triangle kT1: (105,30) lies on edge A-B, where the area and side tests part.
const CopyCase kCopyCases[] = {
    {"AreaOnAnEdge", 0, "area", {105, 30}},
    {"SidesOnAnEdge", 1, "sides", {105, 30}},
    {"VectorInside", 2, "vector", {80, 80}},
    {"LinesOutside", 3, "lines", {300, 300}},
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one from FormMainTest.
class FormMainCopy : public FormMainTest, public testing::WithParamInterface<CopyCase> {
protected:
    /// Ctrl+C where the keyboard focus is; the clipboard's text after it.
    QString CopyFrom(QWidget* focus)
    {
        // The key is sent to the focused control and not to the form, so the shortcut is exercised
        // from where a user would press it.
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }
};

TEST_P(FormMainCopy, CopiesTheCommandWhoseAnswerIsTheWindowsVerdict)
{
    const CopyCase& c = GetParam();
    Child<TRadioGroup>(form, "rgAlgo")->SetItemIndex(c.test);
    ClickAt(c.point);
    const QString verdict = Text(form, "labStatus");
    // The four labels are recorded after the run and compared again after the copy, so a copy that
    // started another run or rewrote a label would show.
    QStringList labels;
    for (const char* name : {"labStatus", "labCodeTime", "labCount", "labMeanTime"})
        labels << Text(form, name);

    const QString command = CopyFrom(Child(form, "btnTriDraw"));
    // The expected command has the six coordinates of kT1 followed by the tested point, and names
    // no test.
    EXPECT_EQ(command,
              QStringLiteral("trilab-cli check 10 10 200 50 60 180 %1 %2").arg(c.point.x()).arg(c.point.y()));
    QStringList after;
    for (const char* name : {"labStatus", "labCodeTime", "labCount", "labMeanTime"})
        after << Text(form, name);
    EXPECT_EQ(after, labels) << "copying changes nothing in the window";

#ifdef TRILAB_TEST_WITH_CLI
    std::vector<std::string> words;
    for (const QString& word : command.split(u' '))
        words.push_back(word.toStdString());
    // Filled in a second loop, after words is complete: adding to words can move its strings and
    // leave earlier c_str() pointers dangling. words must also live until RunCli returns.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    std::ostringstream out, err;
    ASSERT_EQ(cli::RunCli(static_cast<int>(argv.size()), argv.data(), {out, err}), 0) << err.str();
    std::istringstream lines(out.str());
    std::string answer;
    // Each row is read as words: the first is the test's id, the second its answer. If no row has
    // the id, answer stays empty and the comparison below fails.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream row(line);
        std::string id;
        if (row >> id && id == c.testId)
            row >> answer;
    }
    EXPECT_EQ(answer, verdict == "Точка в треугольнике!" ? "inside" : "outside") << out.str();
#endif
}

INSTANTIATE_TEST_SUITE_P(ChosenTest, FormMainCopy, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<CopyCase>& row) {
                             return std::string(row.param.name);
                         });

class FormMainTwoTrianglesTest : public FormMainTest {
protected:
    // Twelve draws make two triangles: the constructor takes the first six, and the button in the
    // test takes the other six.
    FormMainTwoTrianglesTest() : FormMainTest({10, 10, 200, 50, 60, 180, 20, 30, 400, 40, 100, 300}) {}
};

TEST_F(FormMainTwoTrianglesTest, CopyKeepsTheLastRunsTriangleAfterANewOne)
{
    ClickAt({80, 80});
    Child<QPushButton>(form, "btnTriDraw")->click();
    // Fatal, because the rest proves something only if the form now holds a triangle different
    // from the one of the last run.
    ASSERT_EQ(form.State().TriPts(), (measurement::Triangle{20, 30, 400, 40, 100, 300}));
    // Emptied first, so text left by an earlier test cannot make this one pass.
    QGuiApplication::clipboard()->clear();
    QWidget* panel = Child(form, "Button1");
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "trilab-cli check 10 10 200 50 60 180 80 80");
}

TEST_F(FormMainTest, CopyAfterABatchGivesItsLastPoint)
{
    Child<QLineEdit>(form, "edAutoIter")->setText(QStringLiteral("2"));
    Child<QPushButton>(form, "btnAutoStart")->click();
    // Each run of a batch draws a point of its own. The constructor used all six values, so the
    // cycle starts over at the first pair.
    const measurement::PixelPoint last = form.State().CheckPt();
    QWidget* button = Child(form, "btnAutoStart");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    // The scripted draws repeat kT1, so the batch's points are (10,10) and then (200,50).
    EXPECT_EQ(last, (measurement::PixelPoint{200, 50}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "trilab-cli check 10 10 200 50 60 180 200 50");
}

TEST_F(FormMainTest, CopyBeforeAnyRunLeavesTheClipboardAlone)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QWidget* button = Child(form, "btnTriDraw");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(FormMainTest, AnEditFieldKeepsItsOwnCopy)
{
    // A run has been made, so the window has a command it could copy. The edit field must take
    // Ctrl+C even so, and also when nothing in it is selected.
    ClickAt({80, 80});
    auto* edit = Child<QLineEdit>(form, "edIter");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1000");
    // A known text in the clipboard shows that the second Ctrl+C wrote nothing, neither from the
    // field nor from the window.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    edit->deselect();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept") << "no selection: nothing to copy";
}

/// Closes the next modal report with OK, and says what it showed.
struct Report {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Stays false if no box came up; tests check it before they look at the other members.
    bool seen = false;

    // Must be called before the action that fails: a modal box runs its own event loop and does
    // not return to the test until it is closed, and the timer fires inside that loop. The timer
    // holds a pointer to this object, which therefore has to live until a box was closed.
    void CloseWhenShown()
    {
        QTimer::singleShot(10, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                // No box yet: arm the timer again and look once more 10 ms later.
                CloseWhenShown();
                return;
            }
            seen = true;
            // Title, text and icon are read before the click, which ends the modal loop and may
            // end the life of the box.
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
    }
};

class FormMainErrorTest : public FormMainTest {
protected:
    FormMainErrorTest() : FormMainTest(kHorizontalAB) {}
};

TEST_F(FormMainErrorTest, FailingRunShowsTheReportAndChangesNoLabel)
{
    // Gives the labels a real result to preserve and sets the run count to 1, the value expected
    // again at the end.
    ClickAt({100, 60}); // a good run with the area test first
    Child<TRadioGroup>(form, "rgAlgo")->SetItemIndex(3);
    const QStringList labels{"labStatus", "labCodeTime", "labCount", "labMeanTime"};
    QStringList before;
    for (const QString& name : labels)
        before << Text(form, name.toLatin1().constData());

    Report report;
    report.CloseWhenShown();
    // For edge A-B the divisor is 10 - 10 = 0 and the dividend 50 - 10 = 40, so the division fails
    // with a nonzero value over 0.
    ClickAt({100, 50});

    ASSERT_TRUE(report.seen);
    EXPECT_EQ(report.title, TApplication::TitleFor(QApplication::applicationFilePath()));
    EXPECT_EQ(report.text, "Floating point division by zero.");
    EXPECT_EQ(report.icon, QMessageBox::Critical);
    QStringList after;
    for (const QString& name : labels)
        after << Text(form, name.toLatin1().constData());
    EXPECT_EQ(after, before);
    // The failed run is not counted.
    EXPECT_EQ(form.State().RunCount(), 1);
}

class FormMainBatchTest : public FormMainTest {
protected:
    // A-B is vertical, so the vector test fails for points with 0 <= t <= 1, such as (80,100);
    // the batch's own points are (10,10), where t < 0 and the test answers without error.
    FormMainBatchTest() : FormMainTest({50, 10, 50, 200, 150, 100, 10, 10, 10, 10, 10, 10}) {}
};

TEST_F(FormMainBatchTest, AClickThatFailsDuringABatchIsReportedAndTheBatchGoesOn)
{
    Child<TRadioGroup>(form, "rgAlgo")->SetItemIndex(2);
    Child<QLineEdit>(form, "edIter")->setText(QStringLiteral("10"));
    Child<QLineEdit>(form, "edAutoIter")->setText(QStringLiteral("3"));
    // Sets the position that the click inside the batch will test; the batch takes its points from
    // the scripted draws.
    MoveTo(&form, {80, 100});
    QTimer::singleShot(0, &form, [this] { Click(&form, {80, 100}); }); // arrives during the first run
    Report report;
    report.CloseWhenShown();
    // Returns only when the batch is over, so the click, the report and the remaining runs all
    // happen within this line.
    Child<QPushButton>(form, "btnAutoStart")->click();
    EXPECT_TRUE(report.seen);
    EXPECT_EQ(report.text, "Floating point division by zero.");
    // The three runs of the batch; the click that failed adds nothing.
    EXPECT_EQ(form.State().RunCount(), 3);
}

TEST_F(FormMainErrorTest, ConversionErrorQuotesTheTextAsPlainText)
{
    // The text looks like markup and is no integer, as 4e6 is not accepted either. It must reach
    // the report character for character, tags included.
    Child<QLineEdit>(form, "edIter")->setText(QStringLiteral("<b>4e6</b>"));
    Report report;
    report.CloseWhenShown();
    ClickAt({100, 60});
    ASSERT_TRUE(report.seen);
    EXPECT_EQ(report.text, "'<b>4e6</b>' is not a valid integer value.");
    EXPECT_EQ(form.State().RunCount(), 0);
}

// The field keeps a long paste whole; the report quotes its first 200 characters, since the box
// lays out every character it shows ("1" and 100 000 combining accents held the window half a
// minute).
TEST_F(FormMainErrorTest, ALongPasteIsKeptWholeAndItsFirst200CharactersQuoted)
{
    // U+0301 is a combining accent, which stacks on the character before it.
    const QString accents(100'000, QChar(0x0301));
    for (const QString& pasted : {QString(40'000, QLatin1Char(' ')) + QStringLiteral("5x"), "1" + accents}) {
        for (const char* name : {"edIter", "edAutoIter"}) {
            Child<QLineEdit>(form, name)->setText(pasted);
            // Both texts, of 40002 and 100001 characters, are longer than QLineEdit's default
            // limit of 32767, so this fails if the fields keep that default.
            EXPECT_EQ(Child<QLineEdit>(form, name)->text(), pasted) << name;
        }
        Report report;
        report.CloseWhenShown();
        ClickAt({100, 60});
        ASSERT_TRUE(report.seen);
        // The quote is a plain cut followed by an ellipsis. For the first text it is 200 spaces,
        // so leading blanks are not trimmed and the "5x" does not show; for the second it is "1"
        // with 199 accents.
        EXPECT_EQ(report.text, QStringLiteral("'%1…' is not a valid integer value.").arg(pasted.left(200)));
    }
}

struct TitleCase {
    const char* path;
    const char* title;
};

TEST(ApplicationReport, TitleAndFullStopRules)
{
    // In these rows a name without a dot is kept as it is, while a name with one is cut at its
    // first dot and given one capital followed by small letters: MY.APP.EXE becomes My.
    const TitleCase titles[] = {
        {"/usr/bin/trilab", "trilab"},
        {"C:/Apps/TriLab.exe", "Trilab"},
        {"/opt/ui_tests", "ui_tests"},
        {"/opt/MY.APP.EXE", "My"},
    };
    for (const TitleCase& t : titles)
        EXPECT_EQ(TApplication::TitleFor(QString::fromUtf8(t.path)), t.title) << t.path;

    EXPECT_EQ(TApplication::ReportText("Floating point division by zero"),
              "Floating point division by zero.");
    // A full stop is added after a letter, but not after an existing full stop or a closing
    // bracket, and an empty text stays empty. The row in Russian shows that letters outside ASCII
    // count too.
    EXPECT_EQ(TApplication::ReportText("Already ends."), "Already ends.");
    EXPECT_EQ(TApplication::ReportText("Ends in a bracket)"), "Ends in a bracket)");
    EXPECT_EQ(TApplication::ReportText("Число"), "Число.");
    EXPECT_EQ(TApplication::ReportText(""), "");
}

// At namespace scope because Qt's message handler is a plain function pointer, so the lambda that
// fills it cannot capture a local.
QStringList passedMessages;

TEST(ApplicationMessages, OnlyTheRuntimeDirectoryWarningsAreDropped)
{
    // The recorder has to be installed first: the filter set up on the next line passes the
    // messages it does not drop to the handler it found in place.
    const QtMessageHandler saved = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { passedMessages << message; });
    TApplication::IgnoreRuntimeDirectoryWarnings();
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qWarning("QPainter::begin: Paint device returned engine == 0");
    // Restored before the check, so a failure there cannot leave the recorder in place for later
    // tests.
    qInstallMessageHandler(saved);
    EXPECT_EQ(passedMessages, QStringList({"QPainter::begin: Paint device returned engine == 0"}));
}

class FrameTest : public FormMainTest {
protected:
    explicit FrameTest(std::vector<std::int32_t> draws = kT1) : FormMainTest(std::move(draws)) {}

    const QImage& NextFrame()
    {
        // qWait runs the event loop, and the form's timer needs it to draw; a plain sleep would
        // leave the old frame.
        QTest::qWait(120); // more than two timer intervals
        return form.Frame();
    }

    // Taken from the form's own palette, so the tests hold under another colour scheme.
    QRgb Background() const { return form.palette().color(QPalette::Base).rgb(); }
};

TEST_F(FrameTest, DrawsTheTriangleAndTheMarkerOnTheWindowColour)
{
    const QImage& frame = NextFrame();
    ASSERT_EQ(frame.size(), form.size());
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(frame.pixel(400, 400), Background());
    EXPECT_EQ(frame.pixel(10, 10), black);         // vertex A
    // The points tested on the edges have whole coordinates, so the line drawing has no rounding
    // choice there: A-B at half its length is (105, 30), B-C after a tenth is (186, 63), and C-A
    // after three tenths is (45, 129).
    EXPECT_EQ(frame.pixel(105, 30), black);        // on A-B
    EXPECT_EQ(frame.pixel(186, 63), black);        // on B-C
    EXPECT_EQ(frame.pixel(45, 129), black);        // on C-A
    EXPECT_EQ(frame.pixel(105, 60), Background()); // inside, not filled
    // The marker at (0, 0): only its quarter inside the client area shows.
    EXPECT_EQ(frame.pixel(0, 0), black);
    // No run was made yet, so the marker is at the origin. It reaches one pixel to the right of
    // its centre and not two.
    EXPECT_EQ(frame.pixel(1, 0), black);
    EXPECT_EQ(frame.pixel(2, 0), Background());
}

TEST_F(FrameTest, TheWholeNewClientAreaIsClearedAfterAResize)
{
    form.resize(1100, 600);
    const QImage& frame = NextFrame();
    ASSERT_EQ(frame.size(), QSize(1100, 600));
    // The last pixel of the new area lies outside the old 906 by 491, so it would differ if only
    // the old size were cleared.
    EXPECT_EQ(frame.pixel(1099, 599), Background());
    EXPECT_EQ(frame.pixel(105, 30), qRgb(0, 0, 0)); // the triangle keeps its coordinates
}

class CoincidentFrameTest : public FrameTest {
protected:
    // The six draws put A, B and C on the same point.
    CoincidentFrameTest() : FrameTest({50, 50, 50, 50, 50, 50}) {}
};

TEST_F(CoincidentFrameTest, ThreeCoincidentVerticesDrawNoPixel)
{
    EXPECT_EQ(NextFrame().pixel(50, 50), Background());
}

} // namespace

int main(int argc, char** argv)
{
    // Set only when the variable is empty, so another platform can still be chosen from outside.
    // Qt reads it when the application object is built, so it must be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removes gtest's own options from argc and argv, so the application sees only what is left.
    testing::InitGoogleTest(&argc, argv);
    // Widgets need an application object, so it is created before the tests run and lives until
    // they have finished.
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
