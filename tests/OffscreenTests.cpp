// The toolkit of the commands that draw, made where no application exists yet: while the fonts
// load, standard error is held to keep Fontconfig's chatter back, and everything else still
// reaches it, Qt's fatal messages included. Each case runs in a child process of its own, which
// has no application before the case makes one.

#include "drawing/Offscreen.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A child's standard error that holds each of `lines` and no Fontconfig line.
class HoldsLinesButFontconfigs : public testing::MatcherInterface<const std::string&> {
public:
    explicit HoldsLinesButFontconfigs(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool MatchAndExplain(const std::string& err, testing::MatchResultListener* listener) const override
    {
        for (const std::string& line : lines_)
            if (err.find(line + "\n") == std::string::npos) {
                *listener << "lacks \"" << line << "\"";
                return false;
            }
        if (err.find("Fontconfig") != std::string::npos) {
            *listener << "has Fontconfig's line";
            return false;
        }
        return true;
    }
    void DescribeTo(std::ostream* os) const override
    {
        *os << "holds each wanted line and no Fontconfig line";
    }

private:
    std::vector<std::string> lines_;
};

testing::Matcher<const std::string&> HoldsButFontconfig(std::vector<std::string> lines)
{
    return testing::MakeMatcher(new HoldsLinesButFontconfigs(std::move(lines)));
}

// Makes the application through the hook the widgets' variant uses, so that a case decides what
// happens while standard error is held.
class Probe : public drawing::OffscreenGui {
public:
    explicit Probe(MakeApplication make) : OffscreenGui(make) {}
};

// What a run's libraries write while the fonts load: Fontconfig's line, another library's.
void Chatter()
{
    std::fputs("Fontconfig error: Cannot load config file from /etc/passwd\n", stderr);
    std::fputs("chatter of another library\n", stderr);
}

std::unique_ptr<QGuiApplication> CriticalThenApplication(int& argc, char** argv)
{
    Chatter();
    qCritical("critical while the fonts load");
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::unique_ptr<QGuiApplication> Fatal(int&, char**)
{
    Chatter();
    qCritical("critical before the fatal");
    qFatal("fatal while the fonts load");
}

TEST(OffscreenMessages, ACriticalMessageAndOtherChatterReachStandardError)
{
    EXPECT_EXIT(
        {
            {
                const Probe gui(&CriticalThenApplication);
            }
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        HoldsButFontconfig({"critical while the fonts load", "chatter of another library"}));
}

TEST(OffscreenMessages, AFatalMessageReachesStandardErrorAndFailsTheRun)
{
    EXPECT_EXIT({ const Probe gui(&Fatal); }, testing::ExitedWithCode(1),
                HoldsButFontconfig({"critical before the fatal", "trilab-cli: fatal while the fonts load",
                                    "chatter of another library"}));
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // each case's child starts afresh, without Qt
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RUN_ALL_TESTS();
}
