/*
 * Turns OBJ, OFF or WKT text into a checked triangle mesh, then counts how many triangles claim
 * each sampled or supplied point under each method. The text passes through a scanner into a raw
 * list of vertices and triangles; checking merges equal vertices, rejects improper triangles and
 * edges, and records the shared edges and inner vertices that sampling draws on. A grid narrows a
 * point to nearby triangles, and partial tallies are joined in point order, so the thread count
 * does not change the result. Checking must come before sampling or asking. Reading and checking
 * errors are thrown with the file's name and a line.
 */
#include "Mesh.h"

#include "Random64.h"
#include "geometry/ExactDouble.h"
#include "geometry/RealNumbers.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace analysis {

namespace {

// ---- reading ----

struct Token {
    // A view into the scanned text, not a copy, so a token is usable only as long as that text
    // lives.
    std::string_view text;
    std::int64_t line = 0, column = 0;
};

// A column of 0 means that no column is known and leaves it out: "m.off:1: why" against
// "m.off:3:7: why". Readers pass 0 for faults of a whole line or file. It does not return, so
// callers go on as if their test had passed.
[[noreturn]] void Fail(std::string_view fileName, std::int64_t line, std::int64_t column,
                       const std::string& why)
{
    std::string where = std::string(fileName) + ":" + std::to_string(line);
    if (column > 0)
        where += ":" + std::to_string(column);
    throw MeshError(where + ": " + why);
}

// The text's words with their lines and columns (from 1), one at a time, so that a huge file
// holds no list of its words: a word ends at a space, a tab, a line end or, where `punctuation`
// holds, at one of "(),", which is a word of its own. From '#' to the line's end is a comment
// where `comments` holds. A BOM is dropped; "\r\n" ends a line as "\n".
class Scanner {
public:
    // Both views are kept, so the text and the file name must outlive the scanner. The BOM is cut
    // before any position is counted, so the first word after it is still at column 1.
    Scanner(std::string_view text, bool punctuation, bool comments, std::string_view fileName)
        : text_(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text),
          punctuation_(punctuation),
          comments_(comments),
          fileName_(fileName)
    {
    }

    /// The next word, or nothing at the end of the text.
    const std::optional<Token>& Peek()
    {
        // The outer optional being empty means that nothing has been scanned ahead. An inner empty
        // one is a remembered end of text, so repeated peeks there do not scan again.
        if (!peeked_)
            peeked_ = Scan();
        return *peeked_;
    }
    std::optional<Token> Next()
    {
        // The word is copied before the reset, because Peek returns a reference into the very
        // storage that the reset empties.
        std::optional<Token> word = Peek();
        peeked_.reset();
        // At the end of the text the last word stays as it was, so that an error there can still
        // name a place.
        if (word)
            last_ = *word;
        return word;
    }
    /// The last word taken, for an error at the end of the text.
    const Token& Last() const { return last_; }

    /// The words of the next line that has any, at most kMaxWords; false at the end.
    bool NextLine(std::vector<Token>& words)
    {
        words.clear();
        const std::optional<Token> first = Next();
        if (!first)
            return false;
        words.push_back(*first);
        // Words are grouped by line number alone. The first word of a later line is only peeked at
        // here and stays waiting for the next call, and lines that are blank or hold only a
        // comment never show up.
        while (Peek() && (*Peek()).line == first->line) {
            // Tested before the word is taken, so 64 words pass and the 65th fails, and one
            // endless line cannot make the list grow without bound.
            if (words.size() == kMaxWords)
                Fail(fileName_, first->line, (*Peek()).column,
                     "more than " + std::to_string(kMaxWords) + " words on a line");
            words.push_back(*Next());
        }
        return true;
    }

private:
    static constexpr std::size_t kMaxWords = 64;

    bool Ends(char c) const
    {
        // A carriage return ends a word even when no newline follows. Scan then meets it as the
        // next character and decides whether it belongs to a line end or is a stray control
        // character.
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || (comments_ && c == '#') ||
               (punctuation_ && (c == '(' || c == ')' || c == ','));
    }
    [[noreturn]] void Control(std::size_t at) const
    {
        // The column counts bytes from the line's start. That holds for a byte in the middle of a
        // word too, since a newline ends a word and so the line cannot have changed.
        Fail(fileName_, line_, static_cast<std::int64_t>(at - lineStart_ + 1),
             "a control character (byte " + std::to_string(static_cast<int>(text_[at])) + ")");
    }
    std::optional<Token> Scan()
    {
        while (i_ < text_.size()) {
            const char c = text_[i_];
            if (c == '\n') {
                ++line_;
                // The new line starts at the byte after the newline. Columns are measured from
                // here, so this and the line number have to move together.
                lineStart_ = ++i_;
                continue;
            }
            // Only a carriage return directly before a newline is skipped. A lone one falls
            // through to the control character test below and is refused.
            if (c == ' ' || c == '\t' || (c == '\r' && i_ + 1 < text_.size() && text_[i_ + 1] == '\n')) {
                ++i_;
                continue;
            }
            if (c == '#' && comments_) {
                // Stops on the newline rather than after it, so that the next turn counts the
                // line. In a last line without a newline, find gives npos, which min brings down
                // to the text's size.
                i_ = std::min(text_.find('\n', i_), text_.size());
                continue;
            }
            const auto column = static_cast<std::int64_t>(i_ - lineStart_ + 1);
            // The cast matters where char is signed: a byte of 0x80 or more would be negative
            // there and look like a control character. With it, UTF-8 bytes pass as parts of a
            // word.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                Control(i_);
            std::size_t end = i_ + 1;
            // A punctuation mark is a whole word by itself, so "(1" gives "(" and then "1". Other
            // words run up to the first ending character, each byte tested for control characters
            // on the way.
            if (!(punctuation_ && (c == '(' || c == ')' || c == ',')))
                for (; end < text_.size() && !Ends(text_[end]); ++end)
                    if (static_cast<unsigned char>(text_[end]) < 0x20 || text_[end] == 0x7F)
                        Control(end);
            const Token word{text_.substr(i_, end - i_), line_, column};
            i_ = end;
            return word;
        }
        return std::nullopt;
    }

    std::string_view text_;
    bool punctuation_, comments_;
    std::string_view fileName_;
    std::size_t i_ = 0, lineStart_ = 0;
    std::int64_t line_ = 1;
    std::optional<std::optional<Token>> peeked_;
    Token last_{};
};

std::string Shown(std::string_view word)
{
    std::string shown;
    for (const char c : word.substr(0, 40))
        shown += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F ? '?' : c;
    return "'" + shown + (word.size() > 40 ? "...'" : "'");
}

// The one way coordinates are read in all three formats. Failures other than malformed text, which
// ReadReal tells apart, keep their own description in the message.
double Number(const Token& t, std::string_view fileName)
{
    const geometry::RealReading reading = geometry::ReadReal(t.text);
    if (!reading.Ok())
        Fail(fileName, t.line, t.column,
             Shown(t.text) + " is " +
                 (reading.error == geometry::ReadError::Malformed
                      ? std::string("not a number")
                      : std::string(geometry::Describe(reading.error))));
    return reading.value;
}

// A decimal integer with an optional sign, in the 64-bit range.
std::optional<std::int64_t> Integer(std::string_view text)
{
    std::int64_t value = 0;
    // from_chars accepts a leading minus but no plus, so the plus is taken off first.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word has to be used up: "12x" stops early and is refused, as is a value beyond 64
    // bits or a plus sign with nothing after it.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Something that is no integer, a negative number or one beyond 64 bits is "not a count"; a
// readable number above `max` gets the message that names the limit. Callers may therefore loop up
// to the result without further tests.
std::int64_t Count(const Token& t, std::int64_t max, std::string_view what, std::string_view fileName)
{
    const std::optional<std::int64_t> n = Integer(t.text);
    if (!n || *n < 0)
        Fail(fileName, t.line, t.column, Shown(t.text) + " is not a count of " + std::string(what));
    if (*n > max)
        Fail(fileName, t.line, t.column,
             std::to_string(*n) + " " + std::string(what) + " is more than a mesh may have (" +
                 std::to_string(max) + ")");
    return *n;
}

// The limit is tested before the vertex is added, so exactly kMaxMeshVertices are allowed.
// MergeVertices later numbers vertices in 32 bits, so the limit must not grow beyond that range.
// The token serves only to place the error.
void AddVertex(MeshFile& mesh, const Token& t, double x, double y, std::string_view fileName)
{
    if (static_cast<std::int64_t>(mesh.vertices.size()) == kMaxMeshVertices)
        Fail(fileName, t.line, t.column, "more than " + std::to_string(kMaxMeshVertices) + " vertices");
    mesh.vertices.push_back({x, y});
}

// The three lists grow together: entry t of the lines and columns belongs to triangle t. Checking
// relies on that to say where a bad triangle was read.
void AddTriangle(MeshFile& mesh, const Token& t, std::array<std::int64_t, 3> v, std::string_view fileName)
{
    if (static_cast<std::int64_t>(mesh.triangles.size()) == kMaxMeshTriangles)
        Fail(fileName, t.line, t.column, "more than " + std::to_string(kMaxMeshTriangles) + " triangles");
    mesh.triangles.push_back(v);
    mesh.lines.push_back(t.line);
    mesh.columns.push_back(t.column);
}

// Handles one statement a line, in file order. A face may name only vertices that were read before
// it, because both the range test and the negative indices use the number of vertices so far.
// Texture, normal and grouping statements are accepted and skipped, while an unknown keyword is an
// error.
MeshFile ReadObj(std::string_view text, std::string_view fileName)
{
    MeshFile mesh;
    Scanner scanner(text, false, true, fileName);
    for (std::vector<Token> line; scanner.NextLine(line);) {
        const Token& head = line.front();
        if (head.text == "v") {
            if (line.size() < 3 || line.size() > 5)
                Fail(fileName, head.line, head.column,
                     "a vertex is 'v x y', 'v x y z' or 'v x y z w', not " + std::to_string(line.size() - 1) +
                         " numbers");
            for (std::size_t i = 3; i < line.size(); ++i)
                Number(line[i], fileName); // z and w are dropped, but must be numbers
            AddVertex(mesh, head, Number(line[1], fileName), Number(line[2], fileName), fileName);
        } else if (head.text == "f") {
            if (line.size() != 4)
                Fail(fileName, head.line, head.column,
                     "a face of " + std::to_string(line.size() - 1) + " vertices: only triangles are read");
            std::array<std::int64_t, 3> v{};
            for (std::size_t i = 0; i < 3; ++i) {
                const Token& w = line[i + 1];
                const std::string_view index = w.text.substr(0, w.text.find('/'));
                // "i/t/n", "i//n", "i/t": the texture and normal indices are integers or absent.
                bool rest = true;
                // Walks over what follows the vertex index, one slash and one part at a time. For
                // "3//7" the index is "3", then comes an empty part, which is allowed, then "7".
                // The length limit of 20 leaves room for a sign and 19 digits.
                for (std::string_view after = w.text.substr(index.size()); !after.empty();) {
                    after.remove_prefix(1);
                    const std::string_view part = after.substr(0, after.find('/'));
                    rest = rest && (part.empty() || Integer(part)) && part.size() <= 20;
                    after.remove_prefix(part.size());
                }
                const std::optional<std::int64_t> n = Integer(index);
                // The slash count is tested apart from the parts, since the loop above would
                // accept a fourth one: "1/2/3/4" has only integers in it but three slashes.
                if (!n || !rest || std::count(w.text.begin(), w.text.end(), '/') > 2)
                    Fail(fileName, w.line, w.column,
                         Shown(w.text) + " is not a vertex index (i, i/t, i//n or i/t/n)");
                const auto count = static_cast<std::int64_t>(mesh.vertices.size());
                // Zero names no vertex in this format, and the bounds are tested on both sides
                // before the conversion below, which relies on them.
                if (*n == 0 || *n > count || *n < -count)
                    Fail(fileName, w.line, w.column,
                         "vertex " + std::string(index) + " is not one of the " + std::to_string(count) +
                             " read so far");
                // Turns the file's index into one counted from 0. With 5 vertices read, 5 becomes
                // 4, -1 also becomes 4 (the latest), and -5 becomes 0.
                v[i] = *n > 0 ? *n - 1 : count + *n;
            }
            AddTriangle(mesh, head, v, fileName);
        } else if (head.text != "vt" && head.text != "vn" && head.text != "vp" && head.text != "g" &&
                   head.text != "o" && head.text != "s" && head.text != "usemtl" && head.text != "mtllib") {
            Fail(fileName, head.line, head.column,
                 Shown(head.text) + " is not a statement of a triangle mesh (v, f, and vt, vn, vp, g, o, s, "
                                    "usemtl, mtllib, which are skipped)");
        }
    }
    return mesh;
}

// Trusts the header's counts and then holds the file to them: that many vertex lines, that many
// face lines and nothing after. Each record must be on a line of its own, since the scanner hands
// over whole lines.
MeshFile ReadOff(std::string_view text, std::string_view fileName)
{
    Scanner scanner(text, false, true, fileName);
    std::vector<Token> header, line;
    if (!scanner.NextLine(header))
        Fail(fileName, 1, 0, "empty: an OFF file starts with OFF");
    if (header.front().text != "OFF")
        Fail(fileName, header.front().line, header.front().column,
             "an OFF file starts with OFF, not " + Shown(header.front().text));
    // Saved now because the header's words are about to be erased or replaced, and the error for
    // missing counts still needs the line.
    const std::int64_t headerLine = header.front().line;
    // With the keyword gone, "OFF 3 1 0" leaves its three counts here. Where OFF stood alone the
    // list is empty, and the next line with words fills it.
    header.erase(header.begin());
    if (header.empty() && !scanner.NextLine(header))
        Fail(fileName, headerLine, 0, "the counts of vertices, faces and edges are missing");
    if (header.size() != 3)
        Fail(fileName, header.front().line, header.front().column,
             "the counts are three: vertices, faces and edges");
    const std::int64_t vertices = Count(header[0], kMaxMeshVertices, "vertices", fileName);
    const std::int64_t faces = Count(header[1], kMaxMeshTriangles, "faces", fileName);
    // The edge count must be a count, but it is not kept or compared with the edges that the faces
    // make.
    Count(header[2], std::numeric_limits<std::int64_t>::max(), "edges", fileName);
    // Fetches the line of the next record into `line`, replacing the previous one. `done` is the
    // number of records already read, vertices and faces together: with 4 vertices and 2 faces, a
    // file lacking its last face ends after 5.
    const auto next = [&](std::int64_t done) {
        if (!scanner.NextLine(line))
            Fail(fileName, scanner.Last().line, 0,
                 "the header states " + std::to_string(vertices) + " vertices and " + std::to_string(faces) +
                     " faces, a line each, and the file ends after " + std::to_string(done));
    };
    MeshFile mesh;
    for (std::int64_t i = 0; i < vertices; ++i) {
        next(i);
        if (line.size() < 2 || line.size() > 3)
            Fail(fileName, line.front().line, line.front().column,
                 "a vertex is 'x y z' (or 'x y'), not " + std::to_string(line.size()) + " numbers");
        if (line.size() == 3)
            Number(line[2], fileName);
        AddVertex(mesh, line.front(), Number(line[0], fileName), Number(line[1], fileName), fileName);
    }
    for (std::int64_t i = 0; i < faces; ++i) {
        next(vertices + i);
        const std::optional<std::int64_t> n = Integer(line.front().text);
        if (!n || *n < 0)
            Fail(fileName, line.front().line, line.front().column,
                 Shown(line.front().text) + " is not a face's count of vertices");
        // The count is judged before the number of words, so a square face is reported as a face
        // of 4 vertices and not as a triangle with too many numbers.
        if (*n != 3)
            Fail(fileName, line.front().line, line.front().column,
                 "a face of " + std::to_string(*n) + " vertices: only triangles are read");
        if (line.size() != 4)
            Fail(fileName, line.front().line, line.front().column,
                 "a face of 3 vertices is '3 i j k', here with " + std::to_string(line.size() - 1) +
                     " numbers");
        std::array<std::int64_t, 3> v{};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::optional<std::int64_t> index = Integer(line[k + 1].text);
            // Indices count from 0 here, unlike in OBJ, and may not be negative. The header's
            // count is a sound bound because the loop above has by now read exactly that many
            // vertices.
            if (!index || *index < 0 || *index >= vertices)
                Fail(fileName, line[k + 1].line, line[k + 1].column,
                     Shown(line[k + 1].text) + " is not a vertex index, 0 to " +
                         std::to_string(vertices - 1));
            v[k] = *index;
        }
        AddTriangle(mesh, line.front(), v, fileName);
    }
    // Comments and blank lines may follow the last face, as the scanner yields no words for them;
    // any other text is refused.
    if (scanner.NextLine(line))
        Fail(fileName, line.front().line, line.front().column,
             "more than the " + std::to_string(vertices) + " vertices and " + std::to_string(faces) +
                 " faces the header states");
    return mesh;
}

// WKT: TIN or MULTIPOLYGON of polygons, or one POLYGON, each one ring of four points closing the
// triangle.
class WktReader {
public:
    // Brackets and commas are split off as words of their own, and '#' does not start a comment in
    // this format, so it ends up inside a word and is refused as one.
    WktReader(std::string_view text, std::string_view fileName)
        : words_(text, true, false, fileName), fileName_(fileName)
    {
    }

    // Moves the mesh out at the end and uses up the words, so a reader is good for one call. The
    // structure is checked by descent: the keyword, an optional dimension tag, then one polygon,
    // or a bracketed list of them.
    MeshFile Read()
    {
        if (!At())
            Fail(fileName_, 1, 0, "empty: a TIN, MULTIPOLYGON or POLYGON of triangles is expected");
        const Token head = Take();
        const std::string kind = Upper(head.text);
        if (kind != "TIN" && kind != "MULTIPOLYGON" && kind != "POLYGON")
            Fail(fileName_, head.line, head.column,
                 Shown(head.text) + ": a TIN, MULTIPOLYGON or POLYGON of triangles is expected");
        // The dimension tag is recognised only as a separate word, as in "TIN Z (". It is dropped
        // without affecting how many numbers a point may have.
        if (At() && (Upper(Peek().text) == "Z" || Upper(Peek().text) == "M" || Upper(Peek().text) == "ZM"))
            Take();
        if (At() && Upper(Peek().text) == "EMPTY")
            Fail(fileName_, Peek().line, Peek().column, "an empty geometry holds no triangle");
        if (kind == "POLYGON") {
            Polygon();
        } else {
            Expect("(");
            // A comma is consumed only if there is one, and promises another polygon. After
            // "((...))," the next turn therefore fails at whatever stands in its place.
            do
                Polygon();
            while (Punctuation(","));
            Expect(")");
        }
        if (At())
            Fail(fileName_, Peek().line, Peek().column,
                 Shown(Peek().text) + " after the end of the geometry");
        return std::move(mesh_);
    }

private:
    // Converts only the letters a to z, so keywords match in either case whatever the locale is.
    static std::string Upper(std::string_view text)
    {
        std::string upper(text);
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return upper;
    }
    bool At() { return words_.Peek().has_value(); }
    // Dereferences the lookahead, so At() has to be true first. The reference lasts only until the
    // next word is taken.
    const Token& Peek() { return *words_.Peek(); }
    Token Take()
    {
        // Running out of words is reported just behind the last one: a last word of 3 bytes at
        // column 9 gives column 12. The methods below need no end test of their own before taking
        // a word.
        if (!At()) {
            const Token& last = words_.Last();
            Fail(fileName_, last.line, last.column + static_cast<std::int64_t>(last.text.size()),
                 "the geometry ends early");
        }
        return *words_.Next();
    }
    void Expect(std::string_view text)
    {
        const Token t = Take();
        if (t.text != text)
            Fail(fileName_, t.line, t.column, "'" + std::string(text) + "' expected, not " + Shown(t.text));
    }
    // Takes the word only if it matches. Otherwise it stays ahead for the caller, which may expect
    // something else there.
    bool Punctuation(std::string_view text)
    {
        if (At() && Peek().text == text) {
            words_.Next();
            return true;
        }
        return false;
    }

    // Reads one triangle such as "((0 0, 4 0, 0 4, 0 0))". The fourth point only proves that the
    // ring is closed; three new vertices are added each time, and corners common to several
    // triangles are joined later by MergeVertices.
    void Polygon()
    {
        Expect("(");
        const Token ring = Take();
        if (ring.text != "(")
            Fail(fileName_, ring.line, ring.column, "'(' expected, not " + Shown(ring.text));
        std::vector<RealPoint> points;
        do {
            std::vector<Token> numbers;
            // One more than a point holds is enough to refuse it: a hostile run of numbers is not kept.
            while (At() && Peek().text != "," && Peek().text != ")" && Peek().text != "(" &&
                   numbers.size() < 5)
                numbers.push_back(Take());
            // Picks the word an error should point at: the point's first number, or where there is
            // none the word standing in its place, or at the end of the text the last word read.
            const Token& at = numbers.empty() ? (At() ? Peek() : words_.Last()) : numbers.front();
            if (numbers.size() < 2 || numbers.size() > 4)
                Fail(fileName_, at.line, at.column,
                     "a point is 2 to 4 numbers (x y, z and m dropped), not " +
                         (numbers.size() > 4 ? std::string("more") : std::to_string(numbers.size())));
            for (std::size_t i = 2; i < numbers.size(); ++i)
                Number(numbers[i], fileName_);
            // Tested before the point is added, so no more than four are held however long the
            // ring is.
            if (points.size() == 4)
                Fail(fileName_, at.line, at.column, "a ring of more than four points is not a triangle");
            points.push_back({Number(numbers[0], fileName_), Number(numbers[1], fileName_)});
        } while (Punctuation(","));
        Expect(")");
        // A comma after the first ring would begin a hole. It is caught here to give a clearer
        // message than the missing bracket would.
        if (At() && Peek().text == ",")
            Fail(fileName_, Peek().line, Peek().column, "a triangle has one ring, not holes");
        Expect(")");
        if (points.size() != 4)
            Fail(fileName_, ring.line, ring.column,
                 "a ring of " + std::to_string(points.size()) +
                     " points is not a triangle (three points and the first again)");
        // The ends are compared as values, without tolerance. Different spellings of one number
        // close the ring, and so do 0 and -0, but a last digit that differs does not.
        if (!(points[3] == points[0]))
            Fail(fileName_, ring.line, ring.column,
                 "the ring does not close: its last point is not its first");
        const auto first = static_cast<std::int64_t>(mesh_.vertices.size());
        for (std::size_t i = 0; i < 3; ++i)
            AddVertex(mesh_, ring, points[i].x, points[i].y, fileName_);
        AddTriangle(mesh_, ring, {first, first + 1, first + 2}, fileName_);
    }

    Scanner words_;
    std::string_view fileName_;
    MeshFile mesh_;
};

// Keeps the decimal only if reading it back is reported exact and gives the same value with the
// same sign; otherwise the hexadecimal form is written. The sign needs its own test because -0
// equals 0 and a lost minus would go unnoticed.
std::string NumberText(double v)
{
    const std::string decimal = ShortestDecimal(v);
    const geometry::RealReading back = geometry::ReadReal(decimal);
    return back.Ok() && back.exact && back.value == v && std::signbit(back.value) == std::signbit(v)
               ? decimal
               : geometry::HexFloat(v);
}

// ---- checking ----

std::string PointText(RealPoint p)
{
    return "(" + ShortestDecimal(p.x) + ", " + ShortestDecimal(p.y) + ")";
}

// NaN fails the first comparison, and infinity passes it but fails the range. Whatever passes can
// be cast to a 32-bit integer without loss, except that -0 becomes 0. IntTriangleOf relies on
// this.
bool IsInt32(double v)
{
    return v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0;
}

// Gives the turning direction of a triangle as a sign, with 0 for corners on one line.
// CheckTriangles refuses 0, so the signs that CheckEdges compares are nonzero.
int Orientation(const Mesh& m, std::size_t t)
{
    const auto& v = m.triangles[t];
    const RealPoint a = m.vertices[static_cast<std::size_t>(v[0])],
                    b = m.vertices[static_cast<std::size_t>(v[1])],
                    c = m.vertices[static_cast<std::size_t>(v[2])];
    return geometry::OrientationSign(a.x, a.y, b.x, b.y, c.x, c.y);
}

// ---- sampling ----

constexpr int kTries = 16;

// Moves v by n neighbouring doubles, upwards for positive n and downwards for negative, so only
// one of the loops does anything. From 1.0, n = 2 gives 1 + 2^-51.
double Ulps(double v, int n)
{
    for (; n > 0; --n)
        v = std::nextafter(v, INFINITY);
    for (; n < 0; ++n)
        v = std::nextafter(v, -INFINITY);
    return v;
}

// A uniform double in (0, 1).
double Unit(Random64& random)
{
    // A whole number from 1 to 2^52 - 1 scaled by 2^-52, which is exact in a double. The results
    // run from 2^-52 to 1 - 2^-52, so neither 0 nor 1 can come out.
    return (static_cast<double>(random.Between(1, (std::int64_t{1} << 52) - 1))) * 0x1p-52;
}

// Tries up to kTries random shared edges for a point that lies exactly on one, strictly between
// its ends. It gives nothing if there are no shared edges or none of the tries works, and
// MeshPoint then goes on to another kind of point.
std::optional<RealPoint> OnSharedEdge(const Mesh& m, Random64& random)
{
    if (m.shared.empty())
        return std::nullopt;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const Mesh::Edge& e = m.shared[static_cast<std::size_t>(
            random.Between(0, static_cast<std::int64_t>(m.shared.size()) - 1))];
        const RealPoint u = m.vertices[static_cast<std::size_t>(e.a)],
                        v = m.vertices[static_cast<std::size_t>(e.b)];
        if (m.integers) {
            // The ends are 32-bit integers held in doubles, so the differences are exact and fit
            // easily in 64 bits.
            const auto dx = static_cast<std::int64_t>(v.x - u.x), dy = static_cast<std::int64_t>(v.y - u.y);
            // The lattice points of the edge split it into gcd(dx, dy) equal steps. From (0,0) to
            // (6,4) the gcd is 2, so k is 1 and the point is (3,2). With a gcd below 2 only the
            // ends are lattice points, and another edge is tried.
            const std::int64_t g = std::gcd(dx, dy);
            if (g < 2)
                continue;
            const std::int64_t k = random.Between(1, g - 1);
            return RealPoint{u.x + static_cast<double>(k * (dx / g)),
                             u.y + static_cast<double>(k * (dy / g))};
        }
        // The nearest doubles to a point of the segment, or a few ulps across it: one exactly on it.
        const double t = Unit(random);
        // Rounding usually leaves this point slightly off the edge, so it is only a starting place
        // for the search below.
        const RealPoint guess{u.x + t * (v.x - u.x), u.y + t * (v.y - u.y)};
        // Chooses the coordinate to vary: x on a steep edge and y on a flat one, so that the steps
        // go across the edge. From (0,0) to (1,3), y stays fixed and x is moved.
        const bool steep = std::abs(v.y - u.y) > std::abs(v.x - u.x);
        for (const int k : {0, 1, -1, 2, -2, 3, -3, 4, -4}) {
            const RealPoint p =
                steep ? RealPoint{Ulps(guess.x, k), guess.y} : RealPoint{guess.x, Ulps(guess.y, k)};
            // Compares the coordinate that was not moved, along the edge's longer extent. The
            // comparison is strict, which keeps out the corners: those are sampled separately.
            const bool within = steep ? (std::min(u.y, v.y) < p.y && p.y < std::max(u.y, v.y))
                                      : (std::min(u.x, v.x) < p.x && p.x < std::max(u.x, v.x));
            // The difference of two huge coordinates can overflow to infinity, so finiteness comes
            // first. The orientation test then accepts only a point exactly on the line.
            if (within && std::isfinite(p.x) && std::isfinite(p.y) &&
                geometry::OrientationSign(u.x, u.y, v.x, v.y, p.x, p.y) == 0)
                return p;
        }
    }
    return std::nullopt;
}

std::optional<RealPoint> InnerVertex(const Mesh& m, Random64& random)
{
    if (m.inner.empty())
        return std::nullopt;
    return m.vertices[static_cast<std::size_t>(
        m.inner[static_cast<std::size_t>(random.Between(0, static_cast<std::int64_t>(m.inner.size()) - 1))])];
}

// Draws up to 16 triangles with four candidates each, so at most 64, and returns the first that is
// strictly inside by the exact test. Since that test has the last word, a candidate that rounding
// has pushed onto or over an edge is simply dropped.
std::optional<RealPoint> InsideTriangle(const Mesh& m, Random64& random)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::size_t t =
            static_cast<std::size_t>(random.Between(0, static_cast<std::int64_t>(m.triangles.size()) - 1));
        const geometry::RealTriangle r = m.RealTriangleOf(t);
        for (int k = 0; k < 4; ++k) {
            RealPoint p{};
            if (m.integers) {
                const auto lo = [](double a, double b, double c) {
                    return static_cast<std::int64_t>(std::min({a, b, c}));
                };
                const auto hi = [](double a, double b, double c) {
                    return static_cast<std::int64_t>(std::max({a, b, c}));
                };
                // Integer candidates come from the whole bounding box, both ends included, so many
                // miss the triangle. A thin triangle may hold no lattice point at all, which is
                // why the tries are limited.
                p = {static_cast<double>(random.Between(lo(r[0], r[2], r[4]), hi(r[0], r[2], r[4]))),
                     static_cast<double>(random.Between(lo(r[1], r[3], r[5]), hi(r[1], r[3], r[5])))};
            } else {
                double a = Unit(random), b = Unit(random);
                // Folds the unit square onto the half that maps into the triangle: (0.7, 0.6) has
                // the sum 1.3 and becomes (0.3, 0.4). Without it half of the candidates would land
                // beyond the edge facing the first corner.
                if (a + b > 1) {
                    a = 1 - a;
                    b = 1 - b;
                }
                p = {r[0] + a * (r[2] - r[0]) + b * (r[4] - r[0]),
                     r[1] + a * (r[3] - r[1]) + b * (r[5] - r[1])};
            }
            if (std::isfinite(p.x) && std::isfinite(p.y) &&
                geometry::ClassifyExactly(r, p.x, p.y).region == geometry::Region::Inside)
                return p;
        }
    }
    return std::nullopt;
}

// ---- the index ----

} // namespace

// The triangle's bounding box widened on each side. For x from 0 to 80 the margin is 10 plus 80 x
// 2^-20, about 0.00008. A method is not asked about a triangle whose box misses the point, so
// narrowing the margin could hide wrong claims made just outside a triangle.
std::array<long double, 4> AskedBox(const geometry::RealTriangle& r)
{
    const long double x0 = std::min({r[0], r[2], r[4]}), x1 = std::max({r[0], r[2], r[4]});
    const long double y0 = std::min({r[1], r[3], r[5]}), y1 = std::max({r[1], r[3], r[5]});
    // An eighth of the size, and more than float rounding moves a coordinate.
    const long double mx = (x1 - x0) / 8 + std::max(std::abs(x0), std::abs(x1)) * 0x1p-20L;
    const long double my = (y1 - y0) / 8 + std::max(std::abs(y0), std::abs(y1)) * 0x1p-20L;
    return {x0 - mx, y0 - my, x1 + mx, y1 + my};
}

// The bounds are inclusive. The grid files triangles by the same box, so both uses have to go
// through AskedBox to agree on which points a triangle is asked about.
bool InAskedBox(const geometry::RealTriangle& triangle, long double x, long double y)
{
    const std::array<long double, 4> box = AskedBox(triangle);
    return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3];
}

// Marks, for each triangle, the edges that no other triangle has. Bit k stands for the edge from
// corner k to the next, so 5 means the edges from corners 0 and 2.
std::vector<std::uint8_t> OutlineEdges(const Mesh& mesh)
{
    using Edge = std::pair<std::int32_t, std::int32_t>;
    std::vector<Edge> shared;
    // A shared edge is stored in the direction of one of its triangles, and the other runs it
    // backwards. Putting the smaller index first lets both find it in the sorted list.
    for (const Mesh::Edge& e : mesh.shared)
        shared.emplace_back(std::min(e.a, e.b), std::max(e.a, e.b));
    std::sort(shared.begin(), shared.end());
    std::vector<std::uint8_t> outline(mesh.triangles.size());
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t a = mesh.triangles[t][k], b = mesh.triangles[t][(k + 1) % 3];
            if (!std::binary_search(shared.begin(), shared.end(), Edge{std::min(a, b), std::max(a, b)}))
                outline[t] |= static_cast<std::uint8_t>(1u << k);
        }
    return outline;
}

// The box test keeps the point between the ends, and the orientation puts it on the line; lying on
// the line alone would also accept points beyond the ends. Both ends count as on the segment.
bool OnSegment(const std::array<double, 4>& s, double x, double y)
{
    return std::min(s[0], s[2]) <= x && x <= std::max(s[0], s[2]) && std::min(s[1], s[3]) <= y &&
           y <= std::max(s[1], s[3]) && geometry::OrientationSign(s[0], s[1], s[2], s[3], x, y) == 0;
}

namespace {

// A uniform grid over the mesh's box: each cell lists the triangles whose widened box meets it,
// in the order of the file, with their coordinates beside them so that a point reads one run.
template <typename Triangle>
class Grid {
public:
    // Takes the triangles in the mesh's order and type, then lays out all cell lists in one array
    // by counting: count per cell, sum the counts into starts, then fill. The grid is not changed
    // afterwards, so many threads can read it at once.
    Grid(const Mesh& m, std::vector<Triangle> triangles)
    {
        const auto n = static_cast<std::int64_t>(m.triangles.size());
        minX_ = minY_ = std::numeric_limits<long double>::max();
        long double maxX = -minX_, maxY = -minY_;
        std::vector<std::array<long double, 4>> boxes(m.triangles.size());
        for (std::size_t t = 0; t < m.triangles.size(); ++t) {
            boxes[t] = AskedBox(m.RealTriangleOf(t));
            minX_ = std::min(minX_, boxes[t][0]);
            minY_ = std::min(minY_, boxes[t][1]);
            maxX = std::max(maxX, boxes[t][2]);
            maxY = std::max(maxY, boxes[t][3]);
        }
        // About a triangle a cell; coarser until the lists stay within a bound, which one cell
        // always meets.
        const std::int64_t most = 16 * n + 1024;
        // With 100 triangles the side goes 10, 5, 2, 1 until the lists hold at most 16 x 100 +
        // 1024 = 2624 entries. Large overlapping boxes push it down. One cell needs just one entry
        // per triangle, so the loop ends.
        for (std::int64_t side = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::sqrt(n)));;
             side = std::max<std::int64_t>(1, side / 2)) {
            // These and the cell sizes have to be set before the entries are counted, because
            // Column and Row read them.
            columns_ = rows_ = side;
            // The lower limit keeps the cell size above zero, since Column and Row divide by it.
            width_ = std::max((maxX - minX_) / static_cast<long double>(side),
                              std::numeric_limits<long double>::min());
            height_ = std::max((maxY - minY_) / static_cast<long double>(side),
                               std::numeric_limits<long double>::min());
            std::int64_t entries = 0;
            for (const auto& b : boxes)
                entries += (Column(b[2]) - Column(b[0]) + 1) * (Row(b[3]) - Row(b[1]) + 1);
            if (entries <= most || side == 1)
                break;
        }
        start_.assign(static_cast<std::size_t>(columns_ * rows_ + 1), 0);
        const auto each = [&](std::size_t t, auto&& call) {
            for (std::int64_t y = Row(boxes[t][1]); y <= Row(boxes[t][3]); ++y)
                for (std::int64_t x = Column(boxes[t][0]); x <= Column(boxes[t][2]); ++x)
                    call(static_cast<std::size_t>(y * columns_ + x));
        };
        // Counts go one place further on than their cell, so that after the sum start_[c] is where
        // cell c begins and start_[c + 1] where it ends. Counts of 2, 0 and 3 give the starts 0,
        // 2, 2, 5.
        for (std::size_t t = 0; t < boxes.size(); ++t)
            each(t, [&](std::size_t cell) { ++start_[cell + 1]; });
        std::partial_sum(start_.begin(), start_.end(), start_.begin());
        // A copy of the starts serves as one write position per cell; the starts themselves must
        // survive for lookups.
        std::vector<std::size_t> filled(start_.begin(), start_.end() - 1);
        triangles_.resize(start_.back());
        indices_.resize(start_.back());
        for (std::size_t t = 0; t < boxes.size(); ++t)
            each(t, [&](std::size_t cell) {
                // Both arrays are written at the same position, and only the second statement
                // advances it, so their order matters. Triangles come in rising order, which keeps
                // each cell's list in the order of the file.
                triangles_[filled[cell]] = triangles[t];
                indices_[filled[cell]++] = static_cast<std::int32_t>(t);
            });
    }

    /// The triangles to ask at a point, and their places in the mesh: those of its cell whose
    /// asked box holds it.
    struct Near {
        std::vector<Triangle> triangles;
        std::vector<std::int32_t> indices;
    };
    // Refills the caller's buffer, whose memory is reused from point to point. A cell also lists
    // triangles whose boxes touch only another part of it, so the box is tested again for the
    // point itself.
    void At(RealPoint p, Near& near) const
    {
        const auto cell = static_cast<std::size_t>(Row(p.y) * columns_ + Column(p.x));
        near.triangles.clear();
        near.indices.clear();
        for (std::size_t k = start_[cell]; k < start_[cell + 1]; ++k) {
            geometry::RealTriangle r;
            for (std::size_t i = 0; i < r.size(); ++i)
                r[i] = static_cast<double>(triangles_[k][i]); // exact for 32-bit integers
            if (InAskedBox(r, p.x, p.y)) {
                near.triangles.push_back(triangles_[k]);
                near.indices.push_back(indices_[k]);
            }
        }
    }

private:
    // Monotone in x, so that a box's cells hold every point within the box.
    // Clamped before the conversion: a user's point may be far off the mesh.
    std::int64_t Column(long double x) const
    {
        // With 10 columns of width 2 starting at 0, x = 7 falls in column 3 and x = 1000 is held
        // to column 9. A point off the mesh thus looks into a border cell, where the box test in
        // At drops triangles that do not reach it.
        return static_cast<std::int64_t>(std::clamp<long double>(std::floor((x - minX_) / width_), 0,
                                                                 static_cast<long double>(columns_ - 1)));
    }
    std::int64_t Row(long double y) const
    {
        return static_cast<std::int64_t>(std::clamp<long double>(std::floor((y - minY_) / height_), 0,
                                                                 static_cast<long double>(rows_ - 1)));
    }

    long double minX_ = 0, minY_ = 0, width_ = 1, height_ = 1;
    std::int64_t columns_ = 1, rows_ = 1;
    std::vector<std::size_t> start_;
    std::vector<Triangle> triangles_;
    std::vector<std::int32_t> indices_;
};

// Ranges are split until they hold at most this many points, and one such range is the work of one
// call.
constexpr std::int64_t kPointsPerRange = 4096;

// The cast is defined only for values within 32 bits, so IntPoint may be asked for only where the
// coordinates are known to be such integers.
template <typename Point>
Point AsPoint(RealPoint p)
{
    if constexpr (std::is_same_v<Point, IntPoint>)
        return IntPoint{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)};
    else
        return p;
}

// The seams of a run of points and those of the run after it: the counts summed, and each
// method's examples kept to the first `examples` in the order of the points.
MeshSeams Joined(MeshSeams a, const MeshSeams& b, std::size_t methods, std::int64_t examples)
{
    // Both sides need one count per method, which is why the starting values of the reductions are
    // given their size in advance.
    for (std::size_t i = 0; i < a.counts.size(); ++i)
        a.counts[i] += b.counts[i];
    // The examples of `a` come first and count towards the limit. With a limit of 3, two examples
    // of a method in `a` and two in `b`, only the first from `b` is taken. Swapping the sides
    // would keep different examples.
    std::vector<std::int64_t> kept(methods);
    for (const SeamExample& e : a.examples)
        ++kept[e.method];
    for (const SeamExample& e : b.examples)
        if (kept[e.method] < examples) {
            a.examples.push_back(e);
            ++kept[e.method];
        }
    return a;
}

// Each method asked at one point among the triangles near it: its claims counted, and the point
// kept as an example (`point` with its method, claims and triangles filled in) where the method
// cracks or overlaps there and has fewer than `examples` yet.
template <typename Triangle, typename Point>
void Tally(std::span<const Triangle> near, std::span<const std::int32_t> indices,
           std::span<const Method* const> methods, const SeamExample& point, Point p, std::int64_t examples,
           MeshSeams& partial, std::vector<std::int64_t>& kept)
{
    for (std::size_t k = 0; k < methods.size(); ++k) {
        const int claims = ClaimCount(*methods[k], near, p);
        // Counted before the limit on examples is looked at, so the totals cover all points even
        // after a method has its full number of examples.
        partial.counts[k].Add(claims);
        // One claim is what a point within the mesh should get. None is a crack and more than one
        // an overlap, and both are kept as examples.
        if (claims == 1 || kept[k] >= examples)
            continue;
        SeamExample e = point;
        e.method = k;
        e.claims = claims;
        // Names at most two triangles. For an overlap they are the first that the method says hold
        // the point; for a crack no triangle claims it, so those that hold it by the exact test,
        // boundary included, are named instead.
        for (std::size_t j = 0; j < near.size() && e.triangles.size() < 2; ++j) {
            const bool at_point =
                claims > 1 ? Ask(*methods[k], near[j], p) == Answer::Inside
                           : geometry::ClassifyExactly(near[j], p.x, p.y).region != geometry::Region::Outside;
            if (at_point)
                e.triangles.push_back(indices[j]);
        }
        partial.examples.push_back(std::move(e));
        ++kept[k];
    }
}

// The limit applies to everything in a partial result, so a range starts from the examples already
// there rather than from zero.
std::vector<std::int64_t> KeptPerMethod(const MeshSeams& seams, std::size_t methods)
{
    std::vector<std::int64_t> kept(methods);
    for (const SeamExample& e : seams.examples)
        ++kept[e.method];
    return kept;
}

// The sort is stable so that, within a method, the examples stay in the order of their points.
void SortByMethod(std::vector<SeamExample>& examples)
{
    std::stable_sort(examples.begin(), examples.end(),
                     [](const SeamExample& a, const SeamExample& b) { return a.method < b.method; });
}

// Samples `points` points and tallies them in parallel over a grid built beforehand. The result
// depends on the mesh, methods, seed and numbers given, not on scheduling, because points are made
// from their index and joined in order.
template <typename Triangle, typename Point>
MeshSeams CountWith(const Mesh& m, std::vector<Triangle> triangles, std::span<const Method* const> methods,
                    std::uint64_t seed, std::int64_t points, std::int64_t examples)
{
    const Grid<Triangle> grid(m, triangles);
    MeshSeams empty;
    // This value starts each partial result, so its counts must have their full size: Tally and
    // Joined index them without resizing.
    empty.counts.resize(methods.size());
    MeshSeams result = tbb::parallel_deterministic_reduce(
        tbb::blocked_range<std::int64_t>(0, points, kPointsPerRange), empty,
        [&](const tbb::blocked_range<std::int64_t>& range, MeshSeams partial) {
            std::vector<std::int64_t> kept = KeptPerMethod(partial, methods.size());
            typename Grid<Triangle>::Near near;
            for (std::int64_t i = range.begin(); i != range.end(); ++i) {
                // The point depends only on the mesh, the seed and its index, so it does not
                // matter which thread makes it or when.
                const RealPoint at = MeshPoint(m, seed, static_cast<std::uint64_t>(i));
                grid.At(at, near);
                SeamExample point;
                point.point = static_cast<std::uint64_t>(i);
                point.at = at;
                point.integers = m.integers;
                Tally<Triangle>(near.triangles, near.indices, methods, point, AsPoint<Point>(at), examples,
                                partial, kept);
            }
            return partial;
        },
        [&](MeshSeams a, const MeshSeams& b) { return Joined(std::move(a), b, methods.size(), examples); });
    SortByMethod(result.examples);
    return result;
}

} // namespace

std::string_view Describe(MeshFormat format)
{
    switch (format) {
    case MeshFormat::Obj:
        return "obj";
    case MeshFormat::Off:
        return "off";
    case MeshFormat::Wkt:
        return "wkt";
    }
    return "";
}

// Takes what follows the last dot and ignores case, so "a.b.OBJ" is OBJ. A name ending in txt is
// taken for WKT, and a name without a dot gives nothing.
std::optional<MeshFormat> FormatOfName(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string ext(fileName.substr(dot + 1));
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "obj")
        return MeshFormat::Obj;
    if (ext == "off")
        return MeshFormat::Off;
    if (ext == "wkt" || ext == "txt")
        return MeshFormat::Wkt;
    return std::nullopt;
}

// The size is tested before any parsing. What is returned has at least one triangle, which
// MeshPoint relies on when it falls back to the first triangle's corner.
MeshFile ReadMeshFile(std::string_view text, MeshFormat format, std::string_view fileName)
{
    if (static_cast<std::int64_t>(text.size()) > kMaxMeshBytes)
        Fail(fileName, 1, 0,
             "larger than a mesh file may be (" + std::to_string(kMaxMeshBytes >> 20) + " MiB)");
    MeshFile mesh;
    switch (format) {
    case MeshFormat::Obj:
        mesh = ReadObj(text, fileName);
        break;
    case MeshFormat::Off:
        mesh = ReadOff(text, fileName);
        break;
    case MeshFormat::Wkt:
        mesh = WktReader(text, fileName).Read();
        break;
    }
    if (mesh.triangles.empty())
        Fail(fileName, 1, 0, "no triangle in the file");
    return mesh;
}

// Writes text that ReadMeshFile can read back, provided the triangles' indices are valid. The z of
// 0 and the edge count of 0 in OFF are fillers that the reader checks but drops. WKT repeats
// corners per triangle, so the sharing of vertices returns only when the mesh is checked.
std::string WriteMeshFile(const MeshFile& mesh, MeshFormat format)
{
    std::string text;
    const auto point = [&](RealPoint p) { return NumberText(p.x) + " " + NumberText(p.y); };
    switch (format) {
    case MeshFormat::Obj:
        for (const RealPoint& v : mesh.vertices)
            text += "v " + point(v) + "\n";
        // OBJ counts vertices from 1, so the stored indices go up by one here, undoing what
        // ReadObj did. The OFF branch writes them unchanged.
        for (const auto& t : mesh.triangles)
            text += "f " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " +
                    std::to_string(t[2] + 1) + "\n";
        break;
    case MeshFormat::Off:
        text = "OFF\n" + std::to_string(mesh.vertices.size()) + " " + std::to_string(mesh.triangles.size()) +
               " 0\n";
        for (const RealPoint& v : mesh.vertices)
            text += point(v) + " 0\n";
        for (const auto& t : mesh.triangles)
            text +=
                "3 " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + "\n";
        break;
    case MeshFormat::Wkt:
        text = "TIN (";
        for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
            const auto& t = mesh.triangles[i];
            const auto v = [&](int k) {
                return point(mesh.vertices[static_cast<std::size_t>(t[static_cast<std::size_t>(k)])]);
            };
            text += (i == 0 ? "((" : ",\n((") + v(0) + ", " + v(1) + ", " + v(2) + ", " + v(0) + "))";
        }
        text += ")\n";
        break;
    }
    return text;
}

// Lists x and y of each corner in turn, so even places are x and odd ones y. The box and sampling
// code picks coordinates by that pattern.
geometry::RealTriangle Mesh::RealTriangleOf(std::size_t t) const
{
    const auto& v = triangles[t];
    const RealPoint a = vertices[static_cast<std::size_t>(v[0])],
                    b = vertices[static_cast<std::size_t>(v[1])],
                    c = vertices[static_cast<std::size_t>(v[2])];
    return {a.x, a.y, b.x, b.y, c.x, c.y};
}

// Only for a mesh whose `integers` flag is set: the casts would lose fractions, and beyond 32 bits
// they are undefined.
geometry::IntTriangle Mesh::IntTriangleOf(std::size_t t) const
{
    const geometry::RealTriangle r = RealTriangleOf(t);
    geometry::IntTriangle i{};
    for (std::size_t k = 0; k < 6; ++k)
        i[k] = static_cast<std::int32_t>(r[k]);
    return i;
}

namespace {

// The file's triangles over one vertex for each x and y, found exactly: -0 is 0.
void MergeVertices(const MeshFile& file, Mesh& m)
{
    // The hash only narrows the search. Vertices with the same hash are still compared by value,
    // so a collision costs time but cannot join different points.
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> byHash;
    // The new number of each file vertex, or -1 while no triangle has used it. This saves hashing
    // a corner again for its other triangles.
    std::vector<std::int32_t> merged(file.vertices.size(), -1);
    const auto key = [](RealPoint p) {
        // Adding 0.0 turns -0 into 0. The two compare equal but differ in their bits, so without
        // this they would hash apart and stay two vertices, and the triangles on either side would
        // share no edge.
        const std::uint64_t x = std::bit_cast<std::uint64_t>(p.x + 0.0),
                            y = std::bit_cast<std::uint64_t>(p.y + 0.0);
        return x * 0x9E3779B97F4A7C15u ^ (y + (x >> 29));
    };
    const auto vertex = [&](std::int64_t i) {
        auto& slot = merged[static_cast<std::size_t>(i)];
        if (slot >= 0)
            return slot;
        const RealPoint p = file.vertices[static_cast<std::size_t>(i)];
        std::vector<std::int32_t>& same = byHash[key(p)];
        for (const std::int32_t v : same)
            if (m.vertices[static_cast<std::size_t>(v)] == p)
                return slot = v;
        // The number is taken before the vertex is added, so it is the new vertex's place in the
        // list.
        slot = static_cast<std::int32_t>(m.vertices.size());
        m.vertices.push_back(p);
        same.push_back(slot);
        return slot;
    };
    // Only vertices that a triangle names reach the mesh, numbered by first use. If the file's
    // vertices 0 and 3 are both (1,2), triangles naming either get the same number.
    for (const auto& t : file.triangles)
        m.triangles.push_back({vertex(t[0]), vertex(t[1]), vertex(t[2])});
    // A single coordinate that is no 32-bit integer makes the whole mesh one of doubles. It is
    // judged on the merged vertices, so unused ones in the file have no say.
    m.integers = std::all_of(m.vertices.begin(), m.vertices.end(),
                             [](const RealPoint& p) { return IsInt32(p.x) && IsInt32(p.y); });
}

// Where triangle t was read: "line 6", or on a line of many triangles (WKT) "line 1, column 57".
std::string Place(const Mesh& m, std::size_t t)
{
    return "line " + std::to_string(m.lines[t]) +
           (m.columns[t] > 1 ? ", column " + std::to_string(m.columns[t]) : std::string());
}

[[noreturn]] void FailAt(const Mesh& m, std::string_view fileName, std::size_t t, const std::string& why)
{
    // A triangle starting at column 1 is reported by its line alone, in keeping with Place.
    Fail(fileName, m.lines[t], m.columns[t] > 1 ? m.columns[t] : 0, why);
}

// Each triangle proper and there once; its orientation, for the edges' check.
std::vector<int> CheckTriangles(const Mesh& m, std::string_view fileName)
{
    std::vector<int> sign(m.triangles.size());
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> seen;
    for (std::size_t t = 0; t < m.triangles.size(); ++t) {
        auto v = m.triangles[t];
        // Comparing numbers is enough because equal points have already been merged. This comes
        // before the orientation so that a repeated corner gets the more precise message.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            FailAt(m, fileName, t, "a degenerate triangle: two of its corners are the same point");
        sign[t] = Orientation(m, t);
        if (sign[t] == 0)
            FailAt(m, fileName, t,
                   "a degenerate triangle: its corners " +
                       PointText(m.vertices[static_cast<std::size_t>(v[0])]) + ", " +
                       PointText(m.vertices[static_cast<std::size_t>(v[1])]) + " and " +
                       PointText(m.vertices[static_cast<std::size_t>(v[2])]) + " are on one line");
        // Sorting makes the same three corners look alike whatever their start or direction:
        // (5,2,9) and (9,5,2) both become (2,5,9). The copy is sorted, not the mesh, whose order
        // carries the orientation.
        std::sort(v.begin(), v.end());
        const std::uint64_t h = (static_cast<std::uint64_t>(v[0]) * 0x9E3779B97F4A7C15u) ^
                                (static_cast<std::uint64_t>(v[1]) << 21) ^ static_cast<std::uint64_t>(v[2]);
        // Triangles with the same hash are compared corner by corner, so only a true repeat fails.
        // The current one is added after the search and cannot match itself.
        for (const std::size_t other : seen[h]) {
            auto w = m.triangles[other];
            std::sort(w.begin(), w.end());
            if (w == v)
                FailAt(m, fileName, t, "the triangle of " + Place(m, other) + " again");
        }
        seen[h].push_back(t);
    }
    return sign;
}

// Each edge in at most two triangles, in opposite directions, the two turning the same way: the
// shared edges go into the mesh; the vertices of an edge of one triangle are on the outline.
std::vector<bool> CheckEdges(Mesh& m, const std::vector<int>& sign, std::string_view fileName)
{
    // One side of one triangle. lo and hi identify the edge whatever its direction, while a and b
    // keep the direction in which this triangle runs it.
    struct Use {
        std::int32_t lo, hi, a, b;
        std::int32_t triangle;
    };
    std::vector<Use> uses;
    uses.reserve(3 * m.triangles.size());
    for (std::size_t t = 0; t < m.triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t a = m.triangles[t][k], b = m.triangles[t][(k + 1) % 3];
            uses.push_back({std::min(a, b), std::max(a, b), a, b, static_cast<std::int32_t>(t)});
        }
    // Brings the uses of one edge together, with the earlier triangle first. Errors can thus be
    // placed at the later triangle and refer back to the earlier one.
    std::sort(uses.begin(), uses.end(), [](const Use& x, const Use& y) {
        return std::tie(x.lo, x.hi, x.triangle) < std::tie(y.lo, y.hi, y.triangle);
    });
    std::vector<bool> outer(m.vertices.size(), false);
    const auto edgeText = [&](const Use& u) {
        return PointText(m.vertices[static_cast<std::size_t>(u.lo)]) + "-" +
               PointText(m.vertices[static_cast<std::size_t>(u.hi)]);
    };
    const auto triangle = [](const Use& u) { return static_cast<std::size_t>(u.triangle); };
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t j = i;
        while (j < uses.size() && uses[j].lo == uses[i].lo && uses[j].hi == uses[i].hi)
            ++j;
        const Use& first = uses[i];
        const auto of = [&](std::size_t k) { return Place(m, triangle(uses[k])); };
        // The run from i up to j is one edge with all its triangles. Having more than two is
        // refused first, so the cases below deal with exactly one or two.
        if (j - i > 2)
            FailAt(m, fileName, triangle(uses[i + 2]),
                   "the edge " + edgeText(first) + " is in a third triangle (those of " + of(i) + " and " +
                       of(i + 1) + " have it): not a manifold");
        if (j - i == 1) {
            outer[static_cast<std::size_t>(first.lo)] = outer[static_cast<std::size_t>(first.hi)] = true;
        } else {
            const Use& second = uses[i + 1];
            // Neighbours that turn alike run their common edge in opposite directions: (0,1,2)
            // goes from 1 to 2 and (2,1,3) from 2 to 1. Starting at the same end means that one of
            // them is listed the wrong way round.
            if (first.a == second.a)
                FailAt(m, fileName, triangle(second),
                       "the edge " + edgeText(first) + " runs the same way as in the triangle of " + of(i) +
                           ": the orientation is inconsistent");
            // Opposite directions are not enough. (0,0) (4,0) (0,4) and (4,0) (0,0) (1,2) run
            // their edge in opposite directions, yet both lie above it and overlap. Their
            // orientation signs differ, which gives this away.
            if (sign[triangle(first)] != sign[triangle(second)])
                FailAt(m, fileName, triangle(second),
                       "the triangle turns the other way from the triangle of " + of(i) +
                           ", on the same side of their edge " + edgeText(first) +
                           ": the orientation is inconsistent");
            m.shared.push_back({first.a, first.b, first.triangle, second.triangle});
        }
        i = j;
    }
    return outer;
}

} // namespace

// The order of the steps matters: triangles and edges are compared by vertex number, which means
// something only after merging, and the edges' check needs the triangles' signs. Any failure
// throws, so a returned mesh has passed all of them.
Mesh CheckMesh(const MeshFile& file, std::string_view fileName)
{
    Mesh m;
    m.lines = file.lines;
    m.columns = file.columns;
    // Triangles without a recorded column get 1, which the messages leave out. Place and FailAt
    // can then index the columns for any triangle.
    m.columns.resize(m.lines.size(), 1);
    MergeVertices(file, m);
    const std::vector<int> sign = CheckTriangles(m, fileName);
    const std::vector<bool> outer = CheckEdges(m, sign, fileName);
    std::vector<bool> used(m.vertices.size(), false);
    for (const auto& t : m.triangles)
        for (const std::int32_t v : t)
            used[static_cast<std::size_t>(v)] = true;
    // An inner vertex is one that touches no edge of a single triangle. The triangles around it
    // should together claim it once, which makes it worth sampling.
    for (std::size_t v = 0; v < m.vertices.size(); ++v)
        if (used[v] && !outer[v])
            m.inner.push_back(static_cast<std::int32_t>(v));
    return m;
}

// Needs a checked mesh with at least one triangle. The same mesh, seed and index give the same
// point, since the generator is made afresh from the seed and the index.
RealPoint MeshPoint(const Mesh& mesh, std::uint64_t seed, std::uint64_t i)
{
    Random64 random(seed, i);
    std::optional<RealPoint> p;
    // The remainder picks where to start, and each failure falls through to the next kind. Point 6
    // tries a shared edge, then an inner vertex, then the inside of a triangle; point 7 starts at
    // the inner vertex and point 8 inside.
    switch (i % 3) {
    case 0:
        p = OnSharedEdge(mesh, random);
        [[fallthrough]];
    case 1:
        if (!p)
            p = InnerVertex(mesh, random);
        [[fallthrough]];
    default:
        if (!p)
            p = InsideTriangle(mesh, random);
    }
    // A mesh with no lattice point inside and none on a shared edge: its first corner, which
    // some triangle holds, is the point.
    return p ? *p : mesh.vertices[static_cast<std::size_t>(mesh.triangles.front()[0])];
}

// Picks the number type once for the whole mesh: where all vertices are 32-bit integers the
// methods are asked with integers, otherwise with doubles. Examples come back grouped by method
// and, within one, in point order.
MeshSeams CountMeshSeams(const Mesh& mesh, std::span<const Method* const> methods, std::uint64_t seed,
                         std::int64_t points, std::int64_t examples)
{
    if (mesh.integers) {
        std::vector<geometry::IntTriangle> triangles;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            triangles.push_back(mesh.IntTriangleOf(t));
        return CountWith<geometry::IntTriangle, IntPoint>(mesh, std::move(triangles), methods, seed, points,
                                                          examples);
    }
    std::vector<geometry::RealTriangle> triangles;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        triangles.push_back(mesh.RealTriangleOf(t));
    return CountWith<geometry::RealTriangle, RealPoint>(mesh, std::move(triangles), methods, seed, points,
                                                        examples);
}

// The triangles near a user's point, of its kind: integers on a mesh of integers where the
// point is integers, doubles otherwise, built the first time a point needs them.
struct MeshAsker::Grids {
    std::optional<Grid<geometry::IntTriangle>> integers;
    std::optional<Grid<geometry::RealTriangle>> doubles;
    std::vector<std::uint8_t> outline; // per triangle, bit k: its edge from corner k on the outline
};

MeshAsker::MeshAsker(const Mesh& mesh, std::span<const Method* const> methods, std::int64_t examples)
    : mesh_(mesh), methods_(methods.begin(), methods.end()), examples_(examples), grids_(new Grids)
{
    // The counts get their size here because Add joins new results into them by index.
    result_.seams.counts.resize(methods_.size());
    grids_->outline = OutlineEdges(mesh);
}

MeshAsker::~MeshAsker() = default;

namespace {

// What a run of a user's points gave, as MeshInputSeams counts it.
struct InputPartial {
    MeshInputSeams result;
    std::vector<std::array<double, 4>> outline; // scratch: the outline's edges near a point
};

MeshInputSeams Joined(MeshInputSeams a, const MeshInputSeams& b, std::size_t methods, std::int64_t examples)
{
    a.seams = Joined(std::move(a.seams), b.seams, methods, examples);
    a.read += b.read;
    a.outside += b.outside;
    a.outline += b.outline;
    a.integers += b.integers;
    return a;
}

template <typename Triangle, typename Point>
void AskInput(const Mesh& m, const Grid<Triangle>& grid, const std::vector<std::uint8_t>& outlineEdges,
              std::span<const Method* const> methods, const MeshInputPoint& input, std::uint64_t index,
              std::int64_t examples, typename Grid<Triangle>::Near& buffer, InputPartial& partial,
              std::vector<std::int64_t>& kept)
{
    grid.At(input.at, buffer);
    const std::span<const Triangle> near = buffer.triangles;
    const std::span<const std::int32_t> indices = buffer.indices;
    partial.outline.clear();
    // Only the outline edges of nearby triangles are gathered. That is enough, because a point on
    // an edge lies within its triangle's box and so that triangle is in the list.
    for (const std::int32_t t : indices)
        for (std::size_t k = 0; k < 3; ++k)
            if (outlineEdges[static_cast<std::size_t>(t)] & (1u << k)) {
                const auto& v = m.triangles[static_cast<std::size_t>(t)];
                const RealPoint a = m.vertices[static_cast<std::size_t>(v[k])],
                                b = m.vertices[static_cast<std::size_t>(v[(k + 1) % 3])];
                partial.outline.push_back({a.x, a.y, b.x, b.y});
            }
    const Point p = AsPoint<Point>(input.at);
    MeshInputSeams& r = partial.result;
    // Counted before the point is placed, so points outside the mesh and on its outline are
    // included. Add also numbers its points by this total.
    ++r.read;
    // Only points inside the mesh go on to the methods. Elsewhere a single claim is not what to
    // expect, so counting there would report cracks that are none.
    switch (PlaceOnMesh(near, partial.outline, p)) {
    case MeshPlace::Outside:
        ++r.outside;
        return;
    case MeshPlace::Outline:
        ++r.outline;
        return;
    case MeshPlace::Inside:
        break;
    }
    r.integers += std::is_same_v<Point, IntPoint>;
    SeamExample point;
    point.point = index;
    point.at = input.at;
    point.integers = std::is_same_v<Point, IntPoint>;
    point.line = input.line;
    Tally(near, indices, methods, point, p, examples, r.seams, kept);
}

} // namespace

// May be called repeatedly with further batches. The grids needed are built before the parallel
// part and kept for later calls, so the threads only read them. A mesh of integers given both
// kinds of points ends up with both grids.
void MeshAsker::Add(std::span<const MeshInputPoint> points)
{
    const bool anyDoubles =
        !mesh_.integers ||
        std::any_of(points.begin(), points.end(), [](const MeshInputPoint& p) { return !p.integers; });
    const bool anyIntegers =
        mesh_.integers &&
        std::any_of(points.begin(), points.end(), [](const MeshInputPoint& p) { return p.integers; });
    if (anyDoubles && !grids_->doubles) {
        std::vector<geometry::RealTriangle> triangles;
        for (std::size_t t = 0; t < mesh_.triangles.size(); ++t)
            triangles.push_back(mesh_.RealTriangleOf(t));
        grids_->doubles.emplace(mesh_, std::move(triangles));
    }
    if (anyIntegers && !grids_->integers) {
        std::vector<geometry::IntTriangle> triangles;
        for (std::size_t t = 0; t < mesh_.triangles.size(); ++t)
            triangles.push_back(mesh_.IntTriangleOf(t));
        grids_->integers.emplace(mesh_, std::move(triangles));
    }
    const std::span<const Method* const> methods(methods_);
    // Numbering goes on from earlier batches: after 1000 points, the next batch starts at 1000. It
    // is read before the new counts are joined in, which would change it.
    const auto first = static_cast<std::uint64_t>(result_.read);
    InputPartial empty;
    empty.result.seams.counts.resize(methods.size());
    const InputPartial chunk = tbb::parallel_deterministic_reduce(
        tbb::blocked_range<std::size_t>(0, points.size(), kPointsPerRange), empty,
        [&](const tbb::blocked_range<std::size_t>& range, InputPartial partial) {
            std::vector<std::int64_t> kept = KeptPerMethod(partial.result.seams, methods.size());
            Grid<geometry::IntTriangle>::Near nearIntegers;
            Grid<geometry::RealTriangle>::Near nearDoubles;
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const MeshInputPoint& p = points[i];
                // The same test decided above which grids to build, so the grid used here exists.
                // If one condition changes, the other must follow.
                if (mesh_.integers && p.integers)
                    AskInput<geometry::IntTriangle, IntPoint>(mesh_, *grids_->integers, grids_->outline,
                                                              methods, p, first + i, examples_, nearIntegers,
                                                              partial, kept);
                else
                    AskInput<geometry::RealTriangle, RealPoint>(mesh_, *grids_->doubles, grids_->outline,
                                                                methods, p, first + i, examples_, nearDoubles,
                                                                partial, kept);
            }
            return partial;
        },
        [&](InputPartial a, const InputPartial& b) {
            a.result = Joined(std::move(a.result), b.result, methods.size(), examples_);
            return a;
        });
    // The earlier result stands on the left, so examples from earlier batches keep their places
    // and later ones only fill what room is left.
    result_ = Joined(std::move(result_), chunk.result, methods.size(), examples_);
}

// Sorts a copy, leaving the stored examples as they are, so a result can be taken between batches
// and more points added afterwards.
MeshInputSeams MeshAsker::Result() const
{
    MeshInputSeams result = result_;
    SortByMethod(result.seams.examples);
    return result;
}

} // namespace analysis
