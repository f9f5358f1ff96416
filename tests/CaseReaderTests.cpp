// The reader of users' case files on its own: hostile files one row each, the fast reading of
// numbers against the command line's, and the same cases however the bytes arrive.

#include "cases/CaseReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using cases::CaseReader;
using cases::Format;

// Gives the shortest text that reads back as the same double, so two different values never look
// alike in a log: 0.1 stays "0.1", and negative zero is "-0", not "0". to_chars writes no closing
// NUL, so the string is built from the two pointers.
std::string Shortest(double value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

// Every event of a reading in one line: "2:(0 0 4 0 0 4 1 1)i" for a case of integers from
// line 2 ("d" where it is the doubles' run), "3:14: message" for a problem. Reading goes on
// after a problem, as --skip-invalid does. A reader of points alone: "2:(1 1)i". A problem's
// column is told less `columnShift`.
std::string Events(CaseReader& reader, bool pointsAlone = false, std::size_t columnShift = 0)
{
    std::string log;
    cases::Case c;
    cases::Problem problem;
    // A reader that never reported the end would hang the test. After 1000 events the log is
    // closed with "(no end)" instead, which matches no expectation. The longest file read this way
    // has a little over 200 lines.
    for (int guard = 0; guard < 1000; ++guard) {
        const CaseReader::Status status = reader.Next(c, problem);
        if (status == CaseReader::Status::End)
            return log;
        if (!log.empty())
            log += " | ";
        if (status == CaseReader::Status::Problem) {
            // Column 0 means the problem belongs to the whole line, so there is nothing to shift,
            // and subtracting from an unsigned 0 would wrap to a huge number. With a shift of 1,
            // column 15 is logged as 14.
            const std::size_t column = problem.column > 0 ? problem.column - columnShift : 0;
            log += std::to_string(problem.line) + ":" + std::to_string(column) + ": " + problem.message;
            continue;
        }
        log += std::to_string(c.line);
        log += ":(";
        // The eight coordinates are X1 Y1 X2 Y2 X3 Y3 PX PY, so a point alone starts at index 6
        // and the six triangle values are left out of the log.
        for (std::size_t i = pointsAlone ? 6 : 0; i < 8; ++i) {
            if (i > (pointsAlone ? 6 : 0))
                log += ' ';
            log += Shortest(c.coordinates[i]);
        }
        // The mark is part of what is compared, so a case with the right values but the wrong kind
        // of run still fails: 4294967296 is a whole number, yet its case must end in "d".
        log += c.integers ? ")i" : ")d";
    }
    return log + " | (no end)";
}

// Events as NextCases gives them, `most` at a time.
std::string BatchEvents(std::string_view text, std::size_t most, std::optional<Format> format = {},
                        cases::Limits limits = {}, cases::Records records = cases::Records::Cases)
{
    // Writes the same log as Events, but through NextCases, so one expected string can serve both
    // ways of reading.
    CaseReader reader(cases::TextSource(text), format, limits, records);
    const std::size_t first = records == cases::Records::Points ? 6 : 0; // a point alone: PX PY
    std::string log;
    cases::Problem problem;
    for (int guard = 0; guard < 1000; ++guard) {
        // A new vector for each call, so that the size check below counts what this call delivered
        // and nothing from before.
        std::vector<cases::Case> batch;
        const CaseReader::Status status = reader.NextCases(batch, most, problem);
        // Asking for `most` sets an upper bound; going over it ends the log with a text that no
        // expectation holds.
        if (batch.size() > most)
            return log + " | (" + std::to_string(batch.size()) + " cases, more than asked)";
        // The cases are logged before the status is looked at, because one call can hand over
        // cases together with a problem or the end. They stand before the problem in the file, so
        // looking at the status first would lose them or put them out of order.
        for (const cases::Case& c : batch) {
            if (!log.empty())
                log += " | ";
            log += std::to_string(c.line) + ":(";
            for (std::size_t i = first; i < 8; ++i) {
                if (i > first)
                    log += ' ';
                log += Shortest(c.coordinates[i]);
            }
            log += c.integers ? ")i" : ")d";
        }
        if (status == CaseReader::Status::End)
            return log;
        if (status == CaseReader::Status::Problem) {
            if (!log.empty())
                log += " | ";
            // The column is written as told, with no shift; callers that compare with an indented
            // text take the shift off on that side.
            log +=
                std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.message;
        }
    }
    return log + " | (no end)";
}

std::string Events(std::string_view text, std::optional<Format> format = {}, cases::Limits limits = {},
                   cases::Records records = cases::Records::Cases)
{
    // A reader goes through its source once, so each call makes its own. With no format given, the
    // reader has to find out from the text whether it holds rows or WKT.
    CaseReader reader(cases::TextSource(text), format, limits, records);
    return Events(reader, records == cases::Records::Points);
}

// One input and the whole log it must produce. The last three members have defaults, so most rows
// state only a name, the text and the events.
struct HostileFile {
    const char* name;
    // A std::string and not a character pointer, since one of the files has a NUL byte in the
    // middle.
    std::string text;
    std::string events;
    // Empty leaves the format to be detected. When it is set, the messages say that the input "was
    // named" so, rather than what an earlier line shows.
    std::optional<Format> format = {};
    cases::Limits limits = {};
    // Chooses between cases of eight numbers and points of two, and with it the wording of the
    // messages.
    cases::Records records = cases::Records::Cases;
};

const std::string kRow = "0 0 4 0 0 4 1 1";
// What kRow looks like in a log, without the line number that each row puts before it.
const std::string kCase = "(0 0 4 0 0 4 1 1)i";

// A limit that a short literal can reach. kRow is 15 bytes, so five blanks after it make exactly
// 20, which is accepted, and six make 21, which is refused. The file with CRLF shows that the line
// ending does not count.
cases::Limits SmallLines()
{
    cases::Limits limits;
    limits.maxLineBytes = 20;
    return limits;
}

// Low enough for a file of four to go over: the first three are still delivered, and the fourth
// line is a problem for the whole line, at column 0.
cases::Limits ThreeCases()
{
    cases::Limits limits;
    limits.maxCases = 3;
    return limits;
}

// The files of cases, each with its full log. Columns count bytes from 1, so in "0 0 4 0 0 4 1
// O.5" the bad cell is at 15. Where there are too many numbers the column is that of the first one
// over, 17 for a ninth single digit; where there are too few there is no cell to point at, and it
// is 0.
std::vector<HostileFile> HostileFiles()
{
    // One byte over the default limit. Built from the limit itself, though the expected messages
    // spell out 1048576, so a change of the default shows up in the two rows that use it.
    const std::string longLine(cases::Limits{}.maxLineBytes + 1, '1');
    // Two rules run through these rows. A line is taken or refused whole: four points on one line
    // with a limit of three give one problem and no case, and a POLYGON after a point loses that
    // point too. And a line refused for its triangle leaves none behind, so a later line of empty
    // cells, or a WKT point, has nothing to refer to until a new triangle is read.
    return {
        {"Empty", "", ""},
        {"OnlyCommentsAndBlanks", "# a comment\n\n   \t\n# another\n", ""},
        {"OneLineWithoutNewline", kRow, "1:" + kCase},
        {"CrLf", kRow + "\r\n" + kRow + "\r\n", "1:" + kCase + " | 2:" + kCase},
        {"CarriageReturnInsideLine", "0 0 4\r0 0 4 1 1\n", "1:6: control character '\\x0d' in the line"},
        {"ByteOrderMark", "\xEF\xBB\xBFx1,y1,x2,y2,x3,y3,px,py\n1,2,O.5,0,0,4,1,1\n",
         "2:5: 'O.5' is not a number"},
        {"ByteOrderMarkOnlyOnTheFirstLine", kRow + "\n\xEF\xBB\xBF" + kRow + "\n",
         "1:" + kCase + " | 2:1: '\\xef\\xbb\\xbf0' is not a number"},
        {"NulByte", kRow + "\n0 0 4 0" + std::string(1, '\0') + " 0 4 1 1\n",
         "1:" + kCase + " | 2:8: a NUL byte: the input is not text"},
        {"NonUtf8Byte", "0 0 4 0 0 4 1 1 # caf\xE9\n", "1:22: byte '\\xe9' is not UTF-8 text"},
        {"Utf8InAComment", "0 0 4 0 0 4 1 1 # caf\xC3\xA9\n", "1:" + kCase},
        {"OverlongUtf8", "# \xC0\xAF\n", "1:3: byte '\\xc0' is not UTF-8 text"},
        {"HugeLine", longLine + "\n" + kRow + "\n",
         "1:0: the line is longer than 1048576 bytes, the limit | 2:" + kCase},
        {"HugeLineWithoutNewline", longLine, "1:0: the line is longer than 1048576 bytes, the limit"},
        {"LineAtTheLimit", "0 0 4 0 0 4 1 1     \n", "1:" + kCase, {}, SmallLines()},
        {"LineAtTheLimitWithCrLf", "0 0 4 0 0 4 1 1     \r\n", "1:" + kCase, {}, SmallLines()},
        {"LineOverTheLimit",
         "0 0 4 0 0 4 1 1      \n" + kRow + "\n",
         "1:0: the line is longer than 20 bytes, the limit | 2:" + kCase,
         {},
         SmallLines()},
        {"CaseLimit",
         kRow + "\n" + kRow + "\n" + kRow + "\n" + kRow + "\n",
         "1:" + kCase + " | 2:" + kCase + " | 3:" + kCase + " | 4:0: more than 3 cases, the limit",
         {},
         ThreeCases()},
        {"CaseLimitWithinOneLine",
         "POLYGON((0 0,4 0,0 4,0 0)) MULTIPOINT(1 1,1 2,2 1,2 2)\n",
         "1:0: more than 3 cases, the limit",
         {},
         ThreeCases()},
        {"NotANumber", "0 0 4 0 0 4 1 O.5\n", "1:15: 'O.5' is not a number"},
        {"NaN", "0 0 4 0 0 4 1 nan\n", "1:15: 'nan' is not finite"},
        {"Infinity", "0,0,4,0,0,4,-Infinity,1\n", "1:13: '-Infinity' is not finite"},
        {"Overflow", "0 0 4 0 0 4 1 1e309\n", "1:15: '1e309' is out of range (beyond the largest double)"},
        {"UnderflowIsZero", "0 0 4 0 0 4 1 1e-400\n", "1:(0 0 4 0 0 4 1 0)d"},
        {"SevenNumbers", "0 0 4 0 0 4 1\n", "1:0: expected 8 numbers (X1 Y1 X2 Y2 X3 Y3 PX PY), found 7"},
        {"NineNumbers", "0 0 4 0 0 4 1 1 1\n", "1:17: expected 8 numbers (X1 Y1 X2 Y2 X3 Y3 PX PY), found 9"},
        {"TrailingComma", "0,0,4,0,0,4,1,1,\n",
         "1:17: expected 8 numbers (X1 Y1 X2 Y2 X3 Y3 PX PY), found 9"},
        {"SpacesInACommaCell", "0,0,4,0,0,4,1 1,1\n", "1:13: '1 1' is not a number"},
        {"TabsAndCommas", "0\t0\t4\t0\t0\t4\t0.5\t0x1p-1\n 0 , 0,4,0,0,4, 1 ,1 \n",
         "1:(0 0 4 0 0 4 0.5 0.5)d | 2:" + kCase},
        {"WindowIntegers", "$0 x0 4 0 0 4 $1 1\n", "1:" + kCase},
        {"IntegersBeyond32Bits", "0 0 4 0 0 4 1 4294967296\n", "1:(0 0 4 0 0 4 1 4294967296)d"},
        {"HeaderThenRows", "X1,Y1,X2,Y2,X3,Y3,PX,PY\n" + kRow + "\n", "2:" + kCase},
        {"HeaderOfSevenNames", "a b c d e f g\n",
         "1:0: a header names 8 columns (X1 Y1 X2 Y2 X3 Y3 PX PY); this one names 7"},
        // X1 is a number to the window's conversion, as x32 and $FF are; Y1 is not.
        {"HeaderAfterARecord", kRow + "\nX1 Y1 X2 Y2 X3 Y3 PX PY\n",
         "1:" + kCase + " | 2:4: 'Y1' is not a number"},
        {"WindowHexIsNoHeader", "x0 x0 x4 x0 x0 x4 x1 x1\n", "1:" + kCase},
        {"RepeatedTriangle", "0,0,4,0,0,4,1,1\n,,,,,,2,1\n , , , , , ,3,0.5\n",
         "1:" + kCase + " | 2:(0 0 4 0 0 4 2 1)i | 3:(0 0 4 0 0 4 3 0.5)d"},
        {"RepeatedTriangleWithNoneBefore", ",,,,,,2,1\n",
         "1:1: empty triangle cells repeat the triangle of an earlier line; there is none"},
        {"PartlyEmptyTriangle", "0,0,4,,0,4,1,1\n",
         "1:7: Y2 is empty: leave all six triangle cells empty to repeat the previous triangle"},
        {"EmptyPointCell", "0,0,4,0,0,4,,1\n", "1:13: PX is empty"},
        {"NoTriangleAfterARefusedOne", "0,0,4,0,0,4,1,1\n0,0,8,0,0,O,1,1\n,,,,,,2,1\n",
         "1:" + kCase +
             " | 2:11: 'O' is not a number"
             " | 3:1: empty triangle cells repeat the triangle of an earlier line; there is none"},
        {"RowsNamedButWkt", "POLYGON ((0 0, 4 0, 0 4, 0 0)) POINT (1 1)\n",
         "1:1: a WKT POLYGON where a row of 8 numbers was expected (the input was named rows)", Format::Rows},
        {"WktNamedButRows", kRow + "\n",
         "1:1: expected POLYGON, POINT, MULTIPOINT or GEOMETRYCOLLECTION (the input was named wkt)",
         Format::Wkt},
        {"RowsThenWkt", kRow + "\nPOINT (1 1)\n",
         "1:" + kCase +
             " | 2:1: a WKT POINT where a row of 8 numbers was expected (the input is rows, as line 1 "
             "shows)"},
        {"WktThenRows", "POLYGON ((0 0, 4 0, 0 4, 0 0))\n" + kRow + "\n",
         "2:1: expected POLYGON, POINT, MULTIPOINT or GEOMETRYCOLLECTION (the input is WKT, as line 1 "
         "shows)"},
        {"WktPolygonAndPoint", "POLYGON ((0 0, 4 0, 0 4, 0 0)) POINT (1 1)\n", "1:" + kCase},
        {"WktCollection", "GEOMETRYCOLLECTION(POLYGON((0 0,4 0,0 4,0 0)),POINT(1 1))\n", "1:" + kCase},
        {"WktLowerCaseAndHex", "polygon((0 0,4 0,0 4,0 0)); point(0x1p-1 1.0)\n", "1:(0 0 4 0 0 4 0.5 1)d"},
        {"WktManyPoints",
         "POLYGON ((0 0, 4 0, 0 4, 0 0))\nPOINT (1 1)\nMULTIPOINT ((2 1), (3 3))\nMULTIPOINT (1 2, -1 0)\n",
         "2:" + kCase +
             " | 3:(0 0 4 0 0 4 2 1)i | 3:(0 0 4 0 0 4 3 3)i | 4:(0 0 4 0 0 4 1 2)i"
             " | 4:(0 0 4 0 0 4 -1 0)i"},
        {"WktPointBeforeAnyPolygon", "POINT (1 1)\n",
         "1:1: a point before any POLYGON: there is no triangle to check it in"},
        {"WktPolygonAfterItsPoint",
         "POLYGON ((0 0, 4 0, 0 4, 0 0))\nPOINT (1 1) POLYGON ((0 0, 8 0, 0 8, 0 0))\nPOINT (1 1)\n",
         "2:13: a POLYGON after a point on its line: the triangle comes first"
         " | 3:1: a point before any POLYGON: there is no triangle to check it in"},
        {"WktRingNotClosed", "POLYGON ((0 0, 4 0, 0 4, 0 1))\n",
         "1:26: the ring is not closed: its last point is not its first"},
        {"WktFourCorners", "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))\n",
         "1:1: a triangle's ring has 4 points, the last the first; this one has 5"},
        {"WktHole", "POLYGON ((0 0, 4 0, 0 4, 0 0), (1 1, 2 1, 1 2, 1 1))\n",
         "1:30: a triangle has one ring; this POLYGON has another"},
        {"WktEmpty", "POINT EMPTY\n", "1:1: an EMPTY POINT holds no triangle or point"},
        {"WktThreeDimensions", "POLYGON Z ((0 0 0, 4 0 0, 0 4 0, 0 0 0))\n",
         "1:9: 'Z' after POLYGON: only two coordinates a point are read"},
        {"WktThirdCoordinate", "POLYGON ((0 0, 4 0, 0 4, 0 0)) POINT (1 1 1)\n",
         "1:43: a point has two coordinates; '1' follows them"},
        {"WktNotANumber", "POLYGON ((0 0, 4 0, 0 4, 0 0)) POINT (1 nan)\n", "1:41: 'nan' is not finite"},
        {"WktUnclosedParenthesis", "POLYGON ((0 0, 4 0, 0 4, 0 0)) POINT (1 1\n",
         "1:42: ')' was expected after the point's two coordinates, and the line ends"},
        {"WktPointLinesOfEveryForm",
         "POLYGON ((0 0, 4 0, 0 4, 0 0))\nPOINT(1 1)\n\tpoint ( 2\t1 )  \nPOINT (1 1) # a point\r\n"
         "POINT (0x1p-1 3)\nPOINT (1 1), POINT (2 2)\n",
         "2:" + kCase + " | 3:(0 0 4 0 0 4 2 1)i | 4:" + kCase + " | 5:(0 0 4 0 0 4 0.5 3)d | 6:" + kCase +
             " | 6:(0 0 4 0 0 4 2 2)i"},
        {"WktPointLinesRefused",
         "POLYGON ((0 0, 4 0, 0 4, 0 0))\nPOINT (1 nan)\nPOINT (1,1)\nPOINT (1 1 1)\nPOINT (1 1\n"
         "POINT (1e999 1)\nPOINT (1 1) POINT\nPOINTS (1 1)\nPOINT (1 1))\nPOINT ( 1)\nPOINT (1 1)x\n",
         "2:10: 'nan' is not finite | 3:9: a point's y was expected"
         " | 4:12: a point has two coordinates; '1' follows them"
         " | 5:11: ')' was expected after the point's two coordinates, and the line ends"
         " | 6:8: '1e999' is out of range (beyond the largest double)"
         " | 7:18: '(' was expected after POINT, and the line ends"
         " | 8:1: expected POLYGON, POINT, MULTIPOINT or GEOMETRYCOLLECTION, not 'POINTS'"
         " | 9:12: expected POLYGON, POINT, MULTIPOINT or GEOMETRYCOLLECTION, not ')'"
         " | 10:10: a point's y was expected"
         " | 11:12: expected POLYGON, POINT, MULTIPOINT or GEOMETRYCOLLECTION, not 'x'"},
        {"WktRefusedPolygonForgetsItsTriangle",
         "POLYGON ((0 0, 4 0, 0 4, 0 0))\nPOLYGON ((0 0, 8 0, 0 x, 0 0))\nPOINT (1 1)\n",
         "2:23: 'x' is not a number | 3:1: a point before any POLYGON: there is no triangle to check it in"},
    };
}

// Files of points alone, as seams --input reads them: the same numbers, comments, headers and
// format detection, two cells a row and no triangle.
std::vector<HostileFile> HostilePointFiles()
{
    // Fills in what nearly all these rows share, the default limits and Records::Points, so that a
    // row cannot forget to ask for points and be read as cases by mistake.
    const auto points = [](const char* name, std::string text, std::string events,
                           std::optional<Format> format = {}) {
        return HostileFile{name, std::move(text), std::move(events), format, {}, cases::Records::Points};
    };
    return {
        points("Empty", "", ""),
        points("OnlyComments", "# points\n\n  # none\n", ""),
        points("Rows", "1 1\n2,0.5\n\t-3\t0x1p-1 # a comment\n", "1:(1 1)i | 2:(2 0.5)d | 3:(-3 0.5)d"),
        points("WindowIntegers", "$FF x10\n", "1:(255 16)i"),
        points("Header", "px,py\n1,1\n", "2:(1 1)i"),
        points("HeaderOfThreeNames", "x y z\n", "1:0: a header names 2 columns (PX PY); this one names 3"),
        points("ThreeNumbers", "1 1 1\n", "1:5: expected 2 numbers (PX PY), found 3"),
        points("OneNumber", "1\n2 2\n", "1:0: expected 2 numbers (PX PY), found 1 | 2:(2 2)i"),
        points("BadNumber", "1 1\n2 O.5\n", "1:(1 1)i | 2:3: 'O.5' is not a number"),
        points("ACaseRowIsNoPoint", "0 0 4 0 0 4 1 1\n", "1:5: expected 2 numbers (PX PY), found 8"),
        {"PointLimit",
         "1 1\n2 2\n3 3\n4 4\n",
         "1:(1 1)i | 2:(2 2)i | 3:(3 3)i | 4:0: more than 3 points, the limit",
         {},
         ThreeCases(),
         cases::Records::Points},
        points("WktPoints", "POINT (1 1)\nMULTIPOINT ((2 1), (0.5 3))\npoint(1 2)\n",
               "1:(1 1)i | 2:(2 1)i | 2:(0.5 3)d | 3:(1 2)i"),
        points("WktPolygon", "POINT (1 1)\nPOLYGON ((0 0, 4 0, 0 4, 0 0)) POINT (1 1)\nPOINT (2 2)\n",
               "1:(1 1)i | 2:1: a POLYGON where points alone were expected (POINT or MULTIPOINT) | 3:(2 2)i"),
        points(
            "RowsThenWkt", "1 1\nPOINT (1 1)\n",
            "1:(1 1)i | 2:1: a WKT POINT where a row of 2 numbers was expected (the input is rows, as line 1 "
            "shows)"),
        points("WktThenRows", "POINT (1 1)\n1 1\n",
               "1:(1 1)i | 2:1: expected POINT or MULTIPOINT (the input is WKT, as line 1 shows)"),
        points("RowsNamedButWkt", "POINT (1 1)\n",
               "1:1: a WKT POINT where a row of 2 numbers was expected (the input was named rows)",
               Format::Rows),
        points("WktNamedButAHeader", "px py\n1 1\n",
               "1:1: expected POINT or MULTIPOINT, not 'px'"
               " | 2:1: expected POINT or MULTIPOINT (the input was named wkt)",
               Format::Wkt),
        points("WktNamedButRows", "1 1\n", "1:1: expected POINT or MULTIPOINT (the input was named wkt)",
               Format::Wkt),
        // The numbers and bytes a hostile file holds, in points alone as in cases.
        points("NaN", "1 nan\n2 2\n", "1:3: 'nan' is not finite | 2:(2 2)i"),
        points("Infinity", "1,-Infinity\n", "1:3: '-Infinity' is not finite"),
        points("BeyondTheLargestDouble", "1 1e400\n1 0x1p2000\n",
               "1:3: '1e400' is out of range (beyond the largest double)"
               " | 2:3: '0x1p2000' is out of range (beyond the largest double)"),
        points("NotUtf8", "1 \xff\n", "1:3: byte '\\xff' is not UTF-8 text"),
        points("WktNaN", "MULTIPOINT ((1 nan))\n", "1:16: 'nan' is not finite"),
        points("CollectionOfPoints", "GEOMETRYCOLLECTION (POINT (1 1), POINT (2 2))\n",
               "1:(1 1)i | 1:(2 2)i"),
        points("CollectionInACollection", "GEOMETRYCOLLECTION (GEOMETRYCOLLECTION (POINT (1 1)))\n",
               "1:21: a GEOMETRYCOLLECTION within another is not read"),
    };
}

// Shared by the files of cases and those of points, so each of the three tests below runs over
// both lists.
class HostileFileTest : public testing::TestWithParam<HostileFile> {};

// The plain reading, one case at a time, against the row's log. The other two tests compare other
// ways of reading the same files.
TEST_P(HostileFileTest, ReadsAsStated)
{
    const HostileFile& f = GetParam();
    EXPECT_EQ(Events(f.text, f.format, f.limits, f.records), f.events);
}

// The check before any case is run finds the first problem a reading meets, or none.
TEST_P(HostileFileTest, SkimFindsTheFirstProblem)
{
    // The expected answer is worked out with Next rather than taken from the row, so this test
    // asks only whether the two ways agree. To do so, Skim has to keep the same state as a full
    // reading, such as the last triangle and the number of cases so far.
    const HostileFile& f = GetParam();
    std::string first;
    {
        CaseReader reader(cases::TextSource(f.text), f.format, f.limits, f.records);
        cases::Case c;
        cases::Problem problem;
        CaseReader::Status status;
        // The body is empty on purpose: cases before the first problem are of no interest, and the
        // loop leaves at a problem or at the end.
        while ((status = reader.Next(c, problem)) == CaseReader::Status::Case) {
        }
        if (status == CaseReader::Status::Problem)
            first =
                std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.message;
    }
    // The first reader has used up its source, so Skim gets a new one with the same settings.
    CaseReader reader(cases::TextSource(f.text), f.format, f.limits, f.records);
    cases::Problem problem;
    std::string skimmed;
    // For a file without problems both strings stay empty and compare equal, so Skim must not
    // report a problem of its own either.
    if (reader.Skim(problem) == CaseReader::Status::Problem)
        skimmed =
            std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.message;
    EXPECT_EQ(skimmed, first);
}

// Cases a batch at a time are the cases one at a time, however many a batch asks for.
TEST_P(HostileFileTest, NextCasesGivesWhatNextGives)
{
    const HostileFile& f = GetParam();
    // Batches of 1, 2 and 3 break a file at different places, also between the points of a single
    // MULTIPOINT line, where the next call has to go on with the rest. 4096 is more than any of
    // these files holds, so there a batch ends only at a problem or at the end.
    for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}})
        EXPECT_EQ(BatchEvents(f.text, most, f.format, f.limits, f.records), f.events) << most << " a batch";
}

// The prefixes Files and PointFiles keep the two lists apart. Both have rows called Empty, NaN and
// Infinity, which would otherwise give two tests the same name.
INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, testing::ValuesIn(HostileFiles()),
                         [](const testing::TestParamInfo<HostileFile>& row) {
                             return std::string(row.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(PointFiles, HostileFileTest, testing::ValuesIn(HostilePointFiles()),
                         [](const testing::TestParamInfo<HostileFile>& row) {
                             return std::string(row.param.name);
                         });

// The common lines are read on a road of their own; a blank before a line changes no record,
// only moves every column one on, and sends the line down the full reading, which must read
// every line the same way.
TEST(CaseReader, CommonLinesReadAsTheFullReadingReadsThem)
{
    // Values on both sides of where a quick reading may stop being right: the ends of the 32-bit
    // range, more digits than a double holds, a point at the start or the end, and texts to
    // refuse, such as "x" and "nan". 9007199254740993.0 is 2^53 + 1, which no double can
    // represent, so it has to be rounded. The empty text makes an empty cell.
    const std::vector<std::string> numbers = {"1",
                                              "-0",
                                              "+5",
                                              "007",
                                              "2147483647",
                                              "2147483648",
                                              "-2147483648",
                                              "-2147483649",
                                              "12345678901",
                                              "1.5",
                                              "-0.25",
                                              "0.1",
                                              "1.",
                                              ".5",
                                              "1e5",
                                              "1.5e3",
                                              "123456789012345.5",
                                              "9007199254740993.0",
                                              "0.0000000000000000000001",
                                              "12345678.5",
                                              "-123456789",
                                              "0.12345678901",
                                              "98765432109876543.21",
                                              "1-2",
                                              "--1",
                                              "x",
                                              "nan",
                                              ""};
    // A fixed seed makes a failure come back on the next run. The engine's sequence is laid down
    // by the standard, while the library's distributions may differ from one to another, so the
    // draws below use the remainder.
    std::mt19937_64 random(20270103);
    // Mostly numbers the common lines take, so that a line is often one of them.
    const std::vector<std::string> common = {"1",         "-0", "+5", "0.1", "-0.25", "123456789012345.5",
                                             "12345678.5"};
    // Three draws in four come from the common list. All eight cells of a row do so with a chance
    // of (3/4)^8, about one in ten, so over 1000 files both the quick road and the fall back from
    // it get plenty of lines.
    const auto number = [&] {
        return random() % 4 != 0 ? common[random() % common.size()] : numbers[random() % numbers.size()];
    };
    // Even files hold rows and odd ones WKT. The two are not mixed within a file, as the first
    // line settles the format and every line of the other kind would merely be refused.
    for (int file = 0; file < 1000; ++file) {
        const bool wkt = file % 2 == 1;
        std::vector<std::string> lines;
        for (int line = 0; line < 12; ++line) {
            std::string text;
            // One WKT line in four is a polygon, and one of its corners may be a text that is
            // refused. The points after it then have no triangle, as have those before the first
            // polygon, so both readings must agree on what is remembered.
            if (wkt && random() % 4 == 0) {
                text = "POLYGON ((0 0, " + number() + " 0, 0 4, 0 0))";
            } else if (wkt) {
                // One point in eight is in lower case, and one in eight has two blanks between its
                // numbers: still valid WKT, but a little off the usual shape.
                text = random() % 8 == 0 ? "point (" : "POINT (";
                text += number() + (random() % 8 == 0 ? "  " : " ") + number() + ")";
            } else {
                // One row in eight gets 7, 8 or 9 cells, so some have too few or too many; the
                // others have the right 8.
                const std::size_t cells = random() % 8 == 0 ? 7 + random() % 3 : 8;
                // Comma and blank are listed twice, so each is drawn two times in seven and the
                // double blank, the tab and the comma with a blank once in seven.
                const char* separators[] = {",", ",", " ", " ", "  ", "\t", ", "};
                const std::string separator = separators[random() % std::size(separators)];
                // Half the rows with plain commas leave the six triangle cells empty and so lean
                // on the triangle of an earlier line, if one is still remembered.
                const bool sameTriangle = separator == "," && random() % 2 == 0;
                for (std::size_t k = 0; k < cells; ++k) {
                    // One gap in sixteen is a comma whatever the row's separator, which mixes
                    // blanks or tabs with commas in a single line.
                    if (k > 0)
                        text += random() % 16 == 0 ? "," : separator;
                    // Only the number is left out for a repeated triangle. The separators are
                    // still written, which gives a row such as ",,,,,,1,1".
                    if (!sameTriangle || k >= 6)
                        text += number();
                }
            }
            lines.push_back(text);
        }
        std::string plain, indented;
        for (const std::string& line : lines) {
            // Drawn once and used for both texts, so that a line differs between them by the
            // leading blank and nothing else.
            const char* end = random() % 4 == 0 ? "\r\n" : "\n";
            plain += line + end;
            indented += " " + line + end;
        }
        // The indented text is the reference. Its columns are all one too high, so Events takes 1
        // off each, and after that the logs must be equal character for character.
        CaseReader full(cases::TextSource(indented), std::nullopt);
        const std::string expected = Events(full, false, 1);
        // The plain text is read one case at a time and then in batches of three. Stopping at the
        // first file that differs prints that file alone, not up to a thousand of them.
        ASSERT_EQ(Events(plain), expected) << plain;
        ASSERT_EQ(BatchEvents(plain, 3), expected) << plain;
    }
}

// However the source cuts the bytes, the same events: lines that straddle reads, a CRLF split
// between two, a long line skipped across many.
TEST(CaseReader, SameEventsWhateverTheReadSizes)
{
    std::string text = "\xEF\xBB\xBF# cases\r\nX1,Y1,X2,Y2,X3,Y3,PX,PY\r\n";
    for (int i = 0; i < 200; ++i)
        text += std::to_string(i) + ",0,4,0,0,4,0.1," + std::to_string(i % 7) + "\r\n";
    text += std::string(100, '7') + "\n,,,,,,1,1";
    cases::Limits limits;
    // The header is 23 bytes and the longest row 19, so of all the lines only the one of sevens
    // goes over.
    limits.maxLineBytes = 40;
    const std::string whole = Events(text, {}, limits);
    // Makes sure that the text does contain the case it was built for. Without this, all the
    // readings could agree on a log in which no line was too long.
    ASSERT_NE(whole.find("203:0: the line is longer than 40 bytes"), std::string::npos) << whole;
    // A step of 1 splits every CRLF; 41 is one byte more than the line limit; 4096 takes many
    // lines in one read.
    for (const std::size_t step :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{41}, std::size_t{4096}}) {
        // A new view of the whole text for each step. The source below holds it by reference and
        // moves it forward, so it is declared before the reader and outlives it.
        std::string_view rest = text;
        CaseReader reader(
            [&rest, step](std::span<char> buffer) {
                // Never more than the buffer takes, than is left, or than the step allows. Once
                // nothing is left this is 0, which tells the reader that the input has ended.
                const std::size_t n = std::min({buffer.size(), rest.size(), step});
                std::memcpy(buffer.data(), rest.data(), n);
                rest.remove_prefix(n);
                return n;
            },
            {}, limits);
        EXPECT_EQ(Events(reader), whole) << "reads of " << step << " bytes";
    }
}

// The fast reading gives what the command line's readers give, bit for bit, for texts near the
// forms it takes itself and those it hands on.
TEST(ReadNumber, AgreesWithTheCommandLineBitForBit)
{
    // Texts picked by hand for the edges: signed zeros, the ends of the 32-bit range, signs and
    // points without digits, and exponents without a value. 1.7976931348623157e308 is the largest
    // double, and the same with 159 at the end is beyond it. 4.9e-324 rounds to the smallest
    // double above zero and 2.4e-324 to zero. 1e22 is the last power of ten that a double holds
    // exactly.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+0",
                                      "00000000000000000001",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "4294967295",
                                      "99999999999",
                                      "0.1",
                                      "-0.0",
                                      ".5",
                                      "5.",
                                      ".",
                                      "-",
                                      "+",
                                      "",
                                      "1e5",
                                      "1E-5",
                                      "1e",
                                      "1e+",
                                      "1e-400",
                                      "-1e-400",
                                      "1e309",
                                      "1.7976931348623157e308",
                                      "1.7976931348623159e308",
                                      "4.9e-324",
                                      "2.4e-324",
                                      "0x10",
                                      "0x1p-1",
                                      "$FF",
                                      "x32",
                                      "X7fffffff",
                                      "$100000000",
                                      "nan",
                                      "inf",
                                      "-Infinity",
                                      "1e99999999999999999999",
                                      "1e-99999999999999999999",
                                      "0.30000000000000004",
                                      "123456789012345678901234567890",
                                      " 5",
                                      "5 ",
                                      "1_0",
                                      "1..2",
                                      "1.2.3",
                                      "--1",
                                      "+-1",
                                      "0e0",
                                      "9007199254740993",
                                      "1e22",
                                      "1e23"};
    // Plain decimals about as long as a double's range allows, the check's limit among them.
    for (const std::size_t digits : {298u, 299u, 300u, 308u, 309u, 310u})
        for (const std::string sign : {"", "-"}) {
            // A one and that many zeros, so 308 gives 1e308, which fits, and 309 gives 1e309,
            // which is out of range.
            texts.push_back(sign + "1" + std::string(digits, '0'));
            // One nine more than `digits`, then a fraction: 300 digits before the point for 299,
            // and 309 for 308, which is too large for a double.
            texts.push_back(sign + "9" + std::string(digits, '9') + ".5");
            // Small values from 1e-296 for 298 down to 1e-308 for 310, where doubles begin to lose
            // precision.
            texts.push_back(sign + "0." + std::string(digits - 3, '0') + "1");
            // Smaller still: 298 gives 1e-314, which a double holds with few bits left, and 310
            // gives 1e-326, which rounds to zero.
            texts.push_back(sign + "0." + std::string(digits + 15, '0') + "1");
        }
    std::mt19937_64 random(20270103);
    // The ten digits appear four times, so 40 of the 49 characters are digits and many of the
    // random texts are numbers. The others are the signs, points, exponents and prefixes on which
    // the two readings could part.
    const std::string alphabet = "0123456789012345678901234567890123456789.eE+-x$pP";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        // From 1 to 24 characters, so from a single digit to more digits than a double can keep.
        const std::size_t length = 1 + random() % 24;
        for (std::size_t k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(std::move(text));
    }
    for (int i = 0; i < 20000; ++i) { // shortest and long decimals of random doubles
        // Random bits, not a random number in a range, so that very small and very large exponents
        // turn up as often as ordinary ones.
        const double value = std::bit_cast<double>(random());
        // About one pattern in 2048 is an infinity or a NaN. These are no decimals, so they are
        // passed over.
        if (!std::isfinite(value))
            continue;
        char text[64];
        // The shortest form must read back to the very same double, so one wrong last bit in
        // either reading would show up in the comparison.
        texts.emplace_back(text, std::to_chars(text, text + sizeof text, value).ptr);
        texts.emplace_back(text,
                           std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 30).ptr);
    }
    // Decimals about the size where the quotient of two exact doubles stops being the reading:
    // significands about 2^53, up to 20 digits, up to 23 places.
    for (int i = 0; i < 50000; ++i) {
        const std::size_t digits = 1 + random() % 20,
                          places = 1 + random() % std::min<std::size_t>(digits, 23);
        // Half of these get a minus sign, so the sign is checked along with the rounding.
        std::string text = random() % 2 ? "-" : "";
        // When all the digits are places the point comes before the first of them, so a zero is
        // put in front: three digits and three places give a text such as "0.472".
        if (places == digits)
            text += "0";
        for (std::size_t k = 0; k < digits; ++k) {
            // The point goes in just before the places begin. With 5 digits and 2 places that is
            // before index 3, as in "123.45".
            if (k == digits - places)
                text += '.';
            // Half the time the first digit is forced to 9. At 16 digits that often puts the
            // significand just below or above 2^53, about 9.007 * 10^15, where rounding starts to
            // matter.
            text += static_cast<char>('0' + (k == 0 && random() % 2 ? 9 : random() % 10));
        }
        texts.push_back(std::move(text));
    }
    // The same edge by hand. 9007199254740991 is 2^53 - 1, and the digits of 0.9007199254740993
    // make 2^53 + 1, the first whole number that a double cannot hold. The last three have very
    // long fractions, so the power of ten to divide by is itself near the end of what a double
    // holds exactly.
    for (const char* text :
         {"9007199254740991.0", "900719925474099.1", "0.9007199254740993", "4503599627370497.5",
          "1.0000000000000000000001", "0.0000000000000000000001", "0.00000000000000000000001"})
        texts.emplace_back(text);
    int checked = 0;
    for (const std::string& text : texts) {
        // ReadNumber is the one under test and ReadNumberSlowly the reference; neither is compared
        // with a value written down here.
        const cases::Number fast = cases::ReadNumber(text);
        const cases::Number slow = cases::ReadNumberSlowly(text);
        // CheckNumber gives the error and no value. It must refuse the same texts for the same
        // reason, or a check made ahead of a reading could pass a number that the reading then
        // refuses.
        ASSERT_EQ(cases::CheckNumber(text), slow.error) << "'" << text << "'";
        ASSERT_EQ(fast.error, slow.error) << "'" << text << "'";
        // Decides whether a case counts as integers, so a text with the right value but the wrong
        // mark would still send its case to the other run.
        ASSERT_EQ(fast.integer, slow.integer) << "'" << text << "'";
        // Compared as bits because == takes -0 and 0 for equal and would let a lost sign through.
        // Refused texts are compared too, so both functions must leave the same value behind along
        // with an error.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.value), std::bit_cast<std::uint64_t>(slow.value))
            << "'" << text << "'";
        // The comparison counts as 1 when the text was read without an error, so this is the
        // number of texts that were really numbers.
        checked += fast.error == cases::Number::Error::None;
    }
    EXPECT_GT(checked, 10000); // most texts are numbers: the comparison was of values
}

} // namespace
