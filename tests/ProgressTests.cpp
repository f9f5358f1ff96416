// The progress line and the interrupt that erases it as the run ends: a line is written whole, in
// one write, and an interrupt that comes while one is being written waits for it to be whole.

#include "Progress.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using cli::Progress;
using cli::ProgressLine;

// Standard error as the program has it: every output operation is flushed at once, so that each
// becomes a write of its own. Records each such write.
class Writes : public std::streambuf {
public:
    std::vector<std::string> writes;
    std::function<void()> duringAWrite; // run in the middle of the next write, once

protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override
    {
        const auto half = static_cast<std::size_t>(size) / 2;
        pending_.append(text, half);
        if (duringAWrite)
            std::exchange(duringAWrite, nullptr)();
        pending_.append(text + half, static_cast<std::size_t>(size) - half);
        return size;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        if (!pending_.empty())
            writes.push_back(std::exchange(pending_, std::string()));
        return 0;
    }

private:
    std::string pending_;
};

class ProgressTest : public testing::Test {
protected:
    ProgressTest() { err << std::unitbuf; }

    Writes writes;
    std::ostream err{&writes};
    ProgressLine line;
};

TEST_F(ProgressTest, EachLineIsOneWriteAndTheLineIsErasedAtTheEnd)
{
    {
        Progress progress(err, true, "study", 200, line);
        progress.Add(100);
    }
    ASSERT_EQ(writes.writes.size(), 2u) << testing::PrintToString(writes.writes);
    EXPECT_TRUE(writes.writes[0].starts_with("\rstudy 50%, ")) << writes.writes[0];
    EXPECT_TRUE(writes.writes[0].ends_with(" left\x1b[K")) << writes.writes[0];
    EXPECT_EQ(writes.writes[1], "\r\x1b[K");
}

std::vector<std::string>* endings = nullptr;

void RecordEnding(int signal)
{
    endings->push_back("ended by signal " + std::to_string(signal));
}

// The interrupt comes in the middle of a line's write, as a signal handler interrupts the thread
// writing it: the line is finished, and only then does its thread end the run.
TEST_F(ProgressTest, AnInterruptDuringALineEndsTheRunOnceTheLineIsWhole)
{
    endings = &writes.writes;
    bool stoppedAtOnce = true;
    writes.duringAWrite = [&] { stoppedAtOnce = line.Stop(SIGINT, RecordEnding); };
    {
        Progress progress(err, true, "map", 10, line);
        progress.Add(5);
    }
    EXPECT_FALSE(stoppedAtOnce) << "a line was being written";
    ASSERT_EQ(writes.writes.size(), 2u) << testing::PrintToString(writes.writes);
    EXPECT_TRUE(writes.writes[0].starts_with("\rmap 50%, ")) << writes.writes[0];
    EXPECT_TRUE(writes.writes[0].ends_with(" left\x1b[K")) << writes.writes[0];
    EXPECT_EQ(writes.writes[1], "ended by signal " + std::to_string(SIGINT));
    endings = nullptr;
}

// Between lines the interrupt ends the run itself, and nothing is written on the line after it.
TEST_F(ProgressTest, AnInterruptBetweenLinesEndsAtOnceAndNothingIsWrittenAfterIt)
{
    EXPECT_TRUE(line.Stop(SIGTERM, RecordEnding));
    {
        Progress progress(err, true, "agree", 10, line);
        progress.Add(5);
    }
    EXPECT_TRUE(writes.writes.empty()) << testing::PrintToString(writes.writes);
    EXPECT_FALSE(line.Stop(SIGINT, RecordEnding)) << "the run is already ending";
}

} // namespace
