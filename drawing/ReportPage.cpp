// report's page: a study's speed and wrong answers as charts, the maps of one triangle and the
// conditions of the run, in one HTML file that needs nothing beyond itself.

#include "Report.h"

#include "Map.h"
#include "ReportCharts.h"
#include "ReportStyle.h"
#include "SampleMesh.h"
#include "analysis/MeshMapOptions.h"
#include "analysis/StudyFigures.h"
#include "analysis/UserClass.h"
#include "trilab/Version.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <span>
#include <sstream>
#include <stdexcept>

namespace drawing {

using analysis::Joined;
using analysis::Ns;
using analysis::Percent;

namespace {

// Escapes the five characters HTML gives a meaning, so the result can stand as element text or
// inside a quoted attribute: a<b becomes a&lt;b. Run each piece of plain text through it exactly
// once: a second pass would turn &lt; into &amp;lt;, and markup passed through it would show on
// the page as text.
std::string Html(std::string_view text)
{
    std::string out;
    // Going byte by byte is enough for UTF-8: every byte of a multi-byte character is 0x80 or
    // above, so none matches the ASCII cases below and such characters pass through unchanged.
    for (const char c : text)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    return out;
}

// Parts that change from run to run of the same study (times, the machine's state, the command
// line as given) are marked, so that a comparison of two reports can leave them out.
std::string Varies(const std::string& html)
{
    // The marks are HTML comments, so a browser shows nothing of them and they can stand between
    // table cells. The argument is finished HTML: nothing is escaped here.
    return "<!--varies-->" + html + "<!--/varies-->";
}

// The fonts of the charts: named, so that the drawing does not depend on the machine's default,

std::string Cell(const std::string& text, const char* kind = nullptr)
{
    // Escapes the text itself, so callers pass it plain. The kind goes into data-count as it is
    // and must therefore be a plain key; null leaves the attribute out. Cell("3", "judged") gives
    // a cell holding 3 with data-count="judged".
    return std::string("<td class=\"num\"") + (kind ? std::string(" data-count=\"") + kind + "\"" : "") +
           ">" + Html(text) + "</td>";
}

// The columns are method, two for times, right, judged, one for each entry of StudyCountColumns,
// then input, order and points. The header, the method rows and the baseline's colspan each spell
// out this layout, so a new column has to be added to all three.
std::string CountsTable(const analysis::StudyBlock& block)
{
    std::ostringstream out;
    out << "<table class=\"counts\" data-class=\"" << Html(block.inputClass->name) << "\">\n"
        << "<thead><tr><th>method</th><th>ns</th><th>95% interval</th><th>right</th><th>judged</th>";
    for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
        out << "<th>" << column.header << "</th>";
    out << "<th>input</th><th>order</th><th>points</th></tr></thead>\n<tbody>\n";
    for (const analysis::StudyRow* shown : analysis::ShownRows(block)) {
        const analysis::StudyRow& row = *shown;
        // A row with no timed checks has no median to show: both time cells then hold a dash and
        // data-median is left out, so that a program reading the page doesn't take a missing time
        // for zero.
        const bool timed = row.timedChecks > 0;
        // The median in full as well, for whoever reads the page by program.
        std::ostringstream median;
        // Seventeen significant digits are enough for any double to be read back to the same
        // value, which the shorter text from Ns doesn't promise.
        median << std::setprecision(17) << row.cpuNs.median;
        // Built ahead of the branch below because baseline and method rows share these two cells.
        // Only they are marked as varying, so the counts in the same row still take part in a
        // comparison of two reports.
        const std::string times =
            Varies("<td class=\"num\"" + (timed ? " data-median=\"" + median.str() + "\"" : std::string()) +
                   ">" + (timed ? Ns(row.cpuNs.median) : "-") + "</td>") +
            Varies(Cell(timed ? Ns(row.cpuNs.ciLow) + "-" + Ns(row.cpuNs.ciHigh) : "-"));
        if (row.method->family == analysis::Family::Baseline) { // a time, and no answers to count
            // The baseline's note spans all that follows the method and the two time cells: right,
            // judged, input, order and points, which make the 5, plus the count columns. With 6
            // count columns the colspan is 11.
            out << "<tr data-method=\"" << Html(row.method->name)
                << "\" class=\"baseline\"><th scope=\"row\">" << Html(row.method->name) << "</th>" << times
                << "<td colspan=\"" << analysis::StudyCountColumns().size() + 5
                << "\">the loop alone, calling a test that does nothing: the baseline</td></tr>\n";
            continue;
        }
        const analysis::Method& m = *row.method;
        const analysis::StudyCounts& c = row.counts;
        // The right share is taken over all the row's points, not over the judged ones: 90 right
        // among 95 judged of 100 points is a share of 90 in 100. The judged count stands beside it
        // so that the difference can be seen.
        out << "<tr data-method=\"" << Html(m.name) << "\"><th scope=\"row\">" << Html(m.name)
            << analysis::Mark(m.boundary) << "</th>" << times
            << Cell(Percent(c.right, c.answers.Points()), "right_share")
            << Cell(std::to_string(analysis::Judged(c)), "judged");
        // The key is copied into a std::string to hand Cell a C string. That temporary lives until
        // the end of the statement, by which time Cell has returned a string of its own.
        for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
            out << Cell(std::to_string(column.count(c)), std::string(column.key).c_str());
        // A dash says that the count doesn't apply to a method whose input isn't float, which a 0
        // would confuse with a float method that had no point moved.
        out << Cell(m.input == analysis::Input::Float ? std::to_string(c.inputRounding) : "-",
                    "input_rounding")
            << Cell(Percent(c.orderInconsistent, c.answers.Points()))
            << Cell(std::to_string(c.answers.Points()), "points") << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
    return out.str();
}

// The points study kept for each method's wrong answers and errors, each as the check that
// shows it, so that every count can be looked at; folded, as a long list would crowd the page.
std::string ExamplesList(const analysis::StudyBlock& block)
{
    // Each piece of text is escaped on its own before it is joined, so that the br and code tags
    // between the pieces stay markup. The items are gathered first because the frame around them
    // is written only if there are some.
    std::string items;
    for (const analysis::StudyRow& row : block.rows)
        for (const analysis::StudyExample& e : row.examples)
            items += "<li>" + Html(row.method->name) + ", " + Html(e.kind) + ": " +
                     Html(analysis::Describe(e.answer)) + " where it is " +
                     Html(geometry::Describe(e.exact)) + "<br><code>" +
                     Html(analysis::ExampleCheckLine(e, *row.method)) + "</code></li>\n";
    // Without examples the result is an empty string, so the page shows no fold that opens on
    // nothing and the caller can append the result without a test.
    if (items.empty())
        return {};
    return "<details class=\"examples\" data-class=\"" + Html(block.inputClass->name) +
           "\">\n<summary>Examples: the first points of each kind of wrong answer and error, each as the "
           "check that shows it</summary>\n<ul>\n" +
           items + "</ul>\n</details>\n";
}

// A seam class's meshes: how many triangles claim each point, as shares of the points.
std::string SeamsTable(const analysis::StudyBlock& block)
{
    // A class without seams gives an empty string, which lets StudySection append this table for
    // every class alike.
    if (!analysis::HasSeams(*block.inputClass))
        return {};
    std::ostringstream out;
    out << "<table class=\"seams\" data-class=\"" << Html(block.inputClass->name) << "\">\n"
        << "<caption>Each point asked of every triangle of its case's mesh: <b>cracks</b> (no triangle "
           "claims it), <b>overlaps</b> (two or more), <b>watertight</b> (exactly one)</caption>\n"
        << "<thead><tr><th>method</th><th>rule</th><th>cracks</th><th>overlaps</th><th>watertight</th>"
           "</tr></thead>\n<tbody>\n";
    for (const analysis::StudyRow& row : block.rows) {
        // The seam shares have a denominator of their own, the points counted in SeamCounts, and
        // not the answers' points that CountsTable divides by.
        const analysis::SeamCounts& s = row.seams;
        out << "<tr data-method=\"" << Html(row.method->name) << "\"><th scope=\"row\">"
            << Html(row.method->name) << "</th><td>" << analysis::Describe(row.method->boundary) << "</td>"
            << Cell(Percent(s.cracks, s.points), "cracks") << Cell(Percent(s.overlaps, s.points), "overlaps")
            << Cell(Percent(s.watertight, s.points), "watertight") << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
    return out.str();
}

// The summary's line on seams: the methods that claim every point of each seam class's meshes
// exactly once. None where the run has no seam class.
std::string SeamsSummary(const analysis::StudyResult& result)
{
    // Each entry is finished HTML for one seam class, with its names already escaped, so the join
    // at the end must not be escaped again.
    std::vector<std::string> classes;
    for (const analysis::StudyBlock& block : result.blocks) {
        if (!analysis::HasSeams(*block.inputClass))
            continue;
        // The names are escaped as they are collected because the list is written twice: joined by
        // spaces in data-watertight, for programs, and by commas in the text. If no method
        // qualifies, the attribute is empty and the text says none.
        std::vector<std::string> watertight;
        for (const analysis::StudyRow& row : block.rows)
            if (row.seams.Watertight())
                watertight.push_back(Html(row.method->name));
        classes.push_back("<span data-class=\"" + Html(block.inputClass->name) + "\" data-watertight=\"" +
                          Joined(watertight, " ") + "\">on <a href=\"#class-" + Html(block.inputClass->name) +
                          "\">" + Html(block.inputClass->name) + "</a>, " +
                          (watertight.empty() ? "none" : Joined(watertight, ", ")) + "</span>");
    }
    // No entry means the run had no seam class. A seam class where no method is watertight still
    // has its entry, so it is reported and not dropped.
    if (classes.empty())
        return {};
    return "<p class=\"seams-summary\"><b>Watertight</b>, every point of a mesh claimed by exactly one of "
           "its triangles: " +
           Joined(classes, "; ") + ".</p>\n";
}

// "every method (10)", "the method area", "3 methods: area, sides, exact": what was asked for,
// so that the page never says "every" of a choice.
template <typename Item>
std::string Chosen(const std::vector<const Item*>& chosen, std::span<const Item> all, const char* one,
                   const char* many)
{
    // Compares by identity and in order: the i-th pointer must point at the i-th element of all,
    // so the pointers have to come from that same storage. A full choice in another order is
    // listed by name. The size test has to come first, as std::equal would otherwise read past the
    // end of a shorter all.
    const bool every =
        chosen.size() == all.size() && std::equal(chosen.begin(), chosen.end(), all.begin(),
                                                  [](const Item* a, const Item& b) { return a == &b; });
    if (every)
        return std::string("every ") + one + " (" + std::to_string(chosen.size()) + ")";
    // Tested after the full choice, so where all holds a single item the text is "every method
    // (1)" and not "the method" with its name.
    if (chosen.size() == 1)
        return std::string("the ") + one + " " + Html(chosen.front()->name);
    std::vector<std::string> names;
    for (const Item* item : chosen)
        names.push_back(Html(item->name));
    return std::to_string(chosen.size()) + " " + many + ": " + Joined(names, ", ");
}

// Changes only an ASCII small letter at the start, by arithmetic and so whatever the locale:
// "every method (10)" becomes "Every method (10)", while "3 methods: ..." and an empty text stay
// as they are.
std::string Capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The first screen: for each class the fastest method never wrong there, a faster one that is
// wrong, how the answer compares, the methods never wrong, and a grid of the share each method
// gets right, all from the rows the tables below show. The words are analysis::WordsOf's.
std::string SummarySection(const analysis::StudyResult& result)
{
    // Both vectors run parallel to result.blocks, one entry a block in the same order; the row
    // loop below reads all three with one index. Skipping a block in the filling loop would put
    // words against the wrong class.
    std::vector<analysis::ClassSummary> summaries;
    std::vector<analysis::SummaryWords> words;
    for (const analysis::StudyBlock& block : result.blocks) {
        summaries.push_back(analysis::SummarizeClass(block));
        words.push_back(analysis::WordsOf(summaries.back(), block));
    }
    // Ties and faster wrong methods have columns of their own, there only when some class has
    // them: a row then stays one line however many there are.
    const bool anyTied = std::any_of(words.begin(), words.end(),
                                     [](const analysis::SummaryWords& w) { return !w.tied.empty(); });
    const bool anyFasterWrong = std::any_of(
        words.begin(), words.end(), [](const analysis::SummaryWords& w) { return !w.fasterWrong.empty(); });
    std::ostringstream out;
    // The two optional headers must follow the same flags, in the same order, as the optional
    // cells built for each row below, or the columns shift. They are marked as varying because
    // whether they appear depends on the times.
    out << "<section id=\"summary\">\n<h2>At a glance</h2>\n<div class=\"glance\">\n"
        << "<table class=\"summary\">\n<thead><tr><th>class</th><th>fastest never wrong (median a check)</th>"
        << Varies(std::string(anyFasterWrong ? "<th>faster, but wrong</th>" : "") +
                  (anyTied ? "<th>tied within noise</th>" : ""))
        << "<th>against the loop and exact</th><th>never wrong</th></tr></thead>\n<tbody>\n";
    for (std::size_t b = 0; b < result.blocks.size(); ++b) {
        const analysis::StudyBlock& block = result.blocks[b];
        const analysis::ClassSummary& s = summaries[b];
        const analysis::SummaryWords& w = words[b];
        std::vector<std::string> never;
        for (const analysis::StudyRow* row : s.neverWrong)
            never.push_back(Html(analysis::RowName(*row)));
        // The summary's row pointers may be null; the data attribute is then written empty, and is
        // still there for a program to find.
        auto nameOf = [](const analysis::StudyRow* row) {
            return row ? Html(analysis::RowName(*row)) : std::string();
        };
        const std::string answers =
            "<td data-fastest-never-wrong=\"" + nameOf(s.fastestNeverWrong) + "\">" + Html(w.answer) +
            "</td>" +
            (anyFasterWrong ? "<td data-faster-but-wrong=\"" + nameOf(s.fasterButWrong) + "\">" +
                                  Html(w.fasterWrong) + "</td>"
                            : "") +
            (anyTied ? "<td>" + Html(w.tied) + "</td>" : "");
        // The cells that rest on times are marked as varying as one piece. The never-wrong cell
        // stays outside the marks because it comes from the counts, so a change there shows up
        // when two reports are compared.
        out << "<tr data-class=\"" << Html(block.inputClass->name) << "\"><th scope=\"row\"><a href=\"#class-"
            << Html(block.inputClass->name) << "\">" << Html(block.inputClass->name) << "</a></th>"
            << Varies(answers + "<td>" + Html(w.comparisons) + "</td>") << "<td data-never-wrong=\""
            << Joined(never, " ") << "\">" << Html(w.neverWrong) << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";

    // The grid: a method a row, a class a column.
    out << "<table class=\"grid\">\n<caption>Right, as a share of all the class's points</caption>\n"
        << "<thead><tr><th>method</th>";
    for (const analysis::StudyBlock& block : result.blocks)
        out << "<th>" << Html(block.inputClass->name) << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    // front() needs at least one block, hence the test. The first block names the grid's rows and
    // the index r then picks the row in every block, so all blocks must list the same methods in
    // the same order. The at() below throws if a block is shorter, but it can't notice a different
    // order.
    if (!result.blocks.empty())
        for (std::size_t r = 0; r < result.blocks.front().rows.size(); ++r) {
            const analysis::Method& m = *result.blocks.front().rows[r].method;
            out << "<tr data-method=\"" << Html(m.name) << "\"><th scope=\"row\">" << Html(m.name) << "</th>";
            for (const analysis::StudyBlock& block : result.blocks) {
                const analysis::StudyCounts& c = block.rows.at(r).counts;
                // The all-right style is decided by NeverWrong from the counts and not from the
                // printed percentage, so the rounding of the text has no say in it.
                out << "<td class=\"num" << (analysis::NeverWrong(c) ? " all-right" : "")
                    << "\" data-class=\"" << Html(block.inputClass->name) << "\">"
                    << Percent(c.right, c.answers.Points()) << "</td>";
            }
            out << "</tr>\n";
        }
    out << "</tbody>\n</table>\n</div>\n"
        << "<p class=\"small\"><b>Fastest never wrong</b>: of the methods right at every point of the class, "
           "the one with the least median time (the loop alone, calling a test that does nothing, is the "
           "baseline, not a method); <i>faster, but wrong</i> names a method quicker still, with the share "
           "of "
           "the class's points it does not get right; <i>tied within noise</i> names the methods never wrong "
           "whose 95% interval meets the answer's, any of which a rerun may call fastest. <b>Never "
           "wrong</b>: "
           "right at every point of the class: no wrong answer, no error, and no point that rounding the "
           "input "
           "to float moved (the answer there is about another point, so it does not count as right). The "
           "grid "
           "and the charts below share one denominator, all the class's points; the charts split what is "
           "not right.</p>\n</section>\n";
    return out.str();
}

// Puts the picture into the page itself: PNG bytes written to memory, then base64, which takes 4
// characters for every 3 bytes. The policy that Head writes lets images load from data: URLs only,
// so a link to an image file would stay blank.
std::string PngDataUrl(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // save reports failure only through its result. Throwing here stops the whole page, where
    // going on would leave an img with missing or broken data.
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("the map could not be encoded as PNG");
    return "data:image/png;base64," + png.toBase64().toStdString();
}

// QColor::name() gives the form #rrggbb, without alpha, so a translucent colour would show here as
// an opaque one.
std::string Swatch(const QColor& colour)
{
    return "<span class=\"swatch\" style=\"background:" + colour.name().toStdString() + "\"></span>";
}

// A paragraph of colour keys: a swatch and a name each.
std::string Legend(std::initializer_list<std::pair<QColor, const char*>> keys)
{
    std::string out = "<p class=\"legend\">";
    // The names go in unescaped, so they have to be literals that are already valid HTML, as those
    // of the callers here are.
    for (const auto& [colour, name] : keys)
        out += "<span class=\"key\">" + Swatch(colour) + name + "</span> ";
    return out + "</p>\n";
}

// One key to the colours, which mean the same in every chart and map of the page.
std::string ColourKey()
{
    return Legend({{colors::kDisagrees, "rounding: a wrong answer (on the maps, any answer the exact one "
                                        "contradicts where the conversion to float did not move the point)"},
                   {colors::kBoundary, "boundary: the exact boundary, and a wrong answer on it"},
                   {colors::kDivisionByZero, "division by zero"},
                   {colors::kInvalidOperation, "invalid operation"},
                   {colors::kLibraryError, "library error"},
                   {colors::kInputRounding, "input rounding: the conversion to float moved the point"},
                   {colors::kInside, "inside (maps)"},
                   {colors::kOutside, "outside (maps)"}});
}

} // namespace

// Rewrites only cpu_share, from a fraction to a percentage with one decimal: "0.973" becomes
// "97.3%". Any other field, and a share that can't be read, comes back as it was. The result is
// plain text, which EnvironmentSection escapes.
std::string EnvironmentFieldText(const std::string& name, const std::string& value)
{
    if (name != "cpu_share")
        return value;
    // Not strtod: the page is drawn under the user's locale, whose decimal comma would stop it at
    // the point.
    double share = 0;
    // The number must take up the whole text: "0.97x" leaves end short of the last character and
    // an empty value gives an error. The isfinite test is needed too, because from_chars accepts
    // "inf" and "nan".
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), share);
    if (error != std::errc{} || end != value.data() + value.size() || !std::isfinite(share))
        return value;
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << share * 100 << "%";
    return text.str();
}

namespace {

// The sample mesh's seams: the table seams prints for it and its map, a panel per method.
std::string SampleSeamsSection(const std::vector<const analysis::Method*>& methods)
{
    constexpr const char* kName = "square.obj";
    // The 1 taken off sizeof is the array's closing null, which must not reach the parser. This
    // works only while kSampleMesh is an array: of a pointer, sizeof would give the pointer's
    // size. The format is passed explicitly, as the text comes from memory and not from a file.
    const analysis::Mesh mesh =
        analysis::CheckMesh(analysis::ReadMeshFile(std::string_view(kSampleMesh, sizeof kSampleMesh - 1),
                                                   analysis::MeshFormat::Obj, kName),
                            kName);
    // One constant feeds both the count and the command quoted in the text, so the command shown
    // always asks for the number of points behind the table.
    constexpr std::int64_t kPoints = 3000;
    const analysis::MeshSeams seams = analysis::CountMeshSeams(mesh, methods, 1, kPoints, 0);
    std::ostringstream out;
    out << "<section id=\"seams\">\n<div class=\"keep\">\n<h2>Seams</h2>\n"
        << "<p>The sample mesh <code>docs/examples/" << kName << "</code>, " << mesh.triangles.size()
        << " triangles, as <code>trilab-cli seams docs/examples/" << kName << " --points " << kPoints
        << "</code> counts it: each point (on the shared edges, at the vertices inside and inside the "
           "triangles) asked of the triangles around it.</p>\n"
        << "<table class=\"mesh-seams\" data-mesh=\"" << kName << "\">\n"
        << "<thead><tr><th>method</th><th>rule</th><th>cracks</th><th>overlaps</th><th>watertight</th>"
           "</tr></thead>\n<tbody>\n";
    // The counts are matched to the methods by position alone, so this loop has to run over the
    // same list that was passed to CountMeshSeams.
    for (std::size_t m = 0; m < methods.size(); ++m) {
        const analysis::SeamCounts& s = seams.counts[m];
        out << "<tr data-method=\"" << Html(methods[m]->name) << "\"><th scope=\"row\">"
            << Html(methods[m]->name) << "</th><td>" << analysis::Describe(methods[m]->boundary) << "</td>"
            << Cell(Percent(s.cracks, s.points), "cracks") << Cell(Percent(s.overlaps, s.points), "overlaps")
            << Cell(Percent(s.watertight, s.points), "watertight") << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";

    // Its map as map --mesh draws it: the box and a margin of 4, 3 pixels a point.
    analysis::MapOptions o;
    o.methods = methods;
    analysis::SetMapMesh(o, mesh, std::string("docs/examples/") + kName);
    // These numbers fit the sample mesh only: 49 points from -4 reach 44, and a margin of 4 on
    // each side leaves 0 to 40 for the mesh's box. Another mesh needs another origin, width and
    // height.
    o.window = analysis::IntWindow{.originX = -4, .originY = -4};
    o.width = 49;
    o.height = 49;
    o.zoom = 3;
    MeshMapCounts counts;
    // Rendering also fills counts, so the table of map counts below can only be written after this
    // call.
    const QImage image = RenderMeshMap(o, &counts);
    out << "<p>Its map, " << Html(analysis::MapWindowText(o))
        << ", each point in the colour of how many triangles the method claims it in:</p>\n"
        << Legend({{colors::kInside, "claimed once"},
                   {colors::kCrack, "crack: inside the mesh, claimed by none"},
                   {colors::kOverlap, "overlap: claimed by two or more"},
                   {colors::kOutside, "outside the mesh"}})
        << "<img class=\"mesh-map\" src=\"" << PngDataUrl(image) << "\" width=\"" << image.width()
        << "\" height=\"" << image.height()
        << "\" style=\"max-width:100%;height:auto\" alt=\"The sample mesh's claims, a panel per method\">\n"
        << "<table class=\"mesh-map-counts\">\n<thead><tr><th>method</th><th>once</th><th>cracks</th>"
           "<th>overlaps</th><th>outside</th></tr></thead>\n<tbody>\n";
    // These are counts over the points of the drawn window, so they needn't agree with the shares
    // in the table above, which come from the points CountMeshSeams asked about.
    for (std::size_t m = 0; m < methods.size(); ++m) {
        const MeshPanelCounts& c = counts.panels.at(m);
        out << "<tr data-method=\"" << Html(methods[m]->name) << "\"><th scope=\"row\">"
            << Html(methods[m]->name) << "</th>" << Cell(std::to_string(c.once), "once")
            << Cell(std::to_string(c.cracks), "cracks") << Cell(std::to_string(c.overlaps), "overlaps")
            << Cell(std::to_string(c.outside), "outside") << "</tr>\n";
    }
    out << "</tbody>\n</table>\n</div>\n</section>\n";
    return out.str();
}

// All the methods are drawn into one image, which is then cut into a figure for each. RenderMap
// supplies the picture and the counts, RingDisagreements draws on that picture, and LayoutFor,
// given the same options, says where each panel lies.
std::string MapSection(const analysis::MapOptions& o)
{
    MapCounts counts;
    QImage image = RenderMap(o, &counts);
    // The rings have to be drawn before the panels are copied out below, or the figures would lack
    // them. The counts were filled by the call before, so the rings don't enter into them.
    RingDisagreements(o, image);
    const MapLayout layout = LayoutFor(o);
    std::ostringstream out;
    out << "<section id=\"maps\">\n<div class=\"keep\">\n<h2>Maps of " << Html(analysis::MapTriangleText(o))
        << "</h2>\n"
        << "<p>Each point of the window from " << Html(analysis::MapWindowText(o)) << ", " << o.zoom
        << " pixel" << (o.zoom == 1 ? "" : "s")
        << " a point each way, in the colour of what the method answers there; the exact boundary is drawn "
           "over them in blue, and a vermillion ring marks each answer the exact one contradicts under the "
           "method's boundary rule, so that a lone one is seen. Where the conversion to float moved the "
           "point, a sky-blue mark takes the place of the verdict: the answer is for another point.</p>\n"
        << Legend({{colors::kInside, "inside"},
                   {colors::kOutside, "outside"},
                   {colors::kDivisionByZero, "division by zero"},
                   {colors::kInvalidOperation, "invalid operation"},
                   {colors::kLibraryError, "library error"},
                   {colors::kDisagrees, "disagrees with exact (ringed)"},
                   {colors::kInputRounding, "input rounding"},
                   {colors::kBoundary, "exact boundary"}})
        << "</div>\n<div class=\"maps\">\n";
    // The index i ties together the method, its counts and its panel's origin, so all three must
    // keep the order of o.methods.
    for (std::size_t i = 0; i < o.methods.size(); ++i) {
        const analysis::Method& m = *o.methods[i];
        const MapPanelCounts& c = counts.panels.at(i);
        // Cuts out this method's panel: its own top-left corner with the one size that all panels
        // share. The width and height written on the img come from that same size.
        const QImage panel = image.copy(QRect(layout.panelOrigin[i], layout.panel));
        out << "<figure class=\"map chart\" data-method=\"" << Html(m.name) << "\">\n"
            << "<figcaption><b>" << Html(m.name) << "</b> " << Html(m.caption)
            << (m.boundary == analysis::Boundary::Open      ? " (the boundary is outside)"
                : m.boundary == analysis::Boundary::TopLeft ? " (the top and left edges are inside)"
                                                            : "")
            << "</figcaption>\n"
            << "<img src=\"" << PngDataUrl(panel) << "\" width=\"" << layout.panel.width() << "\" height=\""
            << layout.panel.height() << "\" alt=\"" << Html(m.name) << ": where it says inside\">\n"
            << "<table class=\"map-counts\">";
        struct Row {
            const char* name;
            const char* key; // as study's tables name their counts
            std::int64_t count;
        };
        using analysis::Answer;
        // The first five rows are counts by answer. The last two are read from fields of their own
        // beside the answers, so the rows shouldn't be added up as if they were parts of one
        // total.
        const Row rows[] = {{"inside", "inside", c.answers[Answer::Inside]},
                            {"outside", "outside", c.answers[Answer::Outside]},
                            {"division by zero", "division_by_zero", c.answers[Answer::DivisionByZero]},
                            {"invalid operation", "invalid_operation", c.answers[Answer::InvalidOperation]},
                            {"library error", "library_error", c.answers[Answer::LibraryError]},
                            {"input rounding", "input_rounding", c.inputRounding},
                            {"disagrees with exact", "disagrees", c.disagrees}};
        for (const Row& row : rows)
            out << "<tr><th scope=\"row\">" << row.name << "</th>" << Cell(std::to_string(row.count), row.key)
                << "</tr>";
        out << "</table>\n</figure>\n";
    }
    out << "</div>\n</section>\n";
    return out.str();
}

// How many cases: the drawn classes' count, and a user's class by its own.
std::string Scope(const analysis::StudyOptions& s)
{
    const std::string drawn =
        std::to_string(s.cases) + " cases of " + std::to_string(analysis::kPointsPerCase) + " points";
    // Without a class from the user, one figure fits every class, so the text reads like "200
    // cases of" so many "points a class".
    if (!s.userClass)
        return drawn + " a class";
    // A user's class is sized by its own points, not by cases. The drawn classes' figure is added
    // only when s.classes holds more than one entry; with a single one there is no drawn class to
    // speak of. The name is escaped here, so the caller adds the result as it is.
    std::string scope = std::to_string(s.userClass->points) + " points of " + Html(s.userClass->name);
    if (s.classes.size() > 1)
        scope += ", " + drawn + " in each class drawn";
    return scope;
}

} // namespace

namespace {

// The policy forbids every kind of load, then allows the two the page uses: data: images and
// inline styles. A script, a web font or a linked file added to the page would be blocked until
// the policy is changed as well. The version and the style sheet go in unescaped, the title's text
// escaped.
std::string Head(const ReportContent& c)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
           "style-src 'unsafe-inline'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"trilab-cli " TRILAB_VERSION "\">\n"
           "<title>trilab report: " +
           Html(analysis::MapTriangleText(c.map)) + ", seed " + std::to_string(c.study.seed) +
           "</title>\n<style>\n" + std::string(kReportStyle) + "</style>\n</head>\n";
}

// The heading, what was run, and a note when the machine was too busy for the times to hold.
std::string Opening(const analysis::StudyOptions& s, const analysis::StudyResult& result)
{
    std::ostringstream out;
    // Only the first choice is capitalised, as it opens the sentence. The timed cases are capped
    // by the cases there are: if 1000 are to be timed and a class has 200, the text says 200.
    out << "<div class=\"keep\">\n<h1>trilab report</h1>\n"
        << "<p>" << Capitalised(Chosen(s.methods, analysis::AllMethods(), "method", "methods")) << " on "
        << Chosen(s.classes, analysis::InputClasses(), "class of input", "classes of input") << ": "
        << Scope(s) << ", seed " << s.seed
        << ", each answer judged against the exact one. Times: thread CPU time per check, the median of "
        << s.repetitions << " samples, each method in a pass of its own over the first "
        << std::min(s.timedCases, s.cases)
        << " cases of its class. Then where each method says inside for one triangle, and the conditions "
           "of the run.</p>\n</div>\n";
    // At 0.9 exactly there is no note; at 0.87 it says 87%. The share is rounded to a whole
    // percent, so 0.896 gets the note and reads 90%. The whole paragraph is marked as varying
    // because the machine's load decides whether it is there at all.
    if (result.cpuShare < 0.9)
        out << Varies("<p class=\"note\">The timing thread had " +
                      std::to_string(std::lround(result.cpuShare * 100)) +
                      "% of a CPU: the machine was busy; the ratios of the times hold better than the "
                      "times.</p>\n");
    return out.str();
}

// These links rest on ids written elsewhere: class- and the class's name by StudySection, maps,
// environment and command by the sections of those names. SummarySection and SeamsSummary link to
// the class ids too, so an id has to be changed in all these places together.
std::string Contents(const analysis::StudyResult& result)
{
    std::string out = "<nav><ul>\n";
    for (const analysis::StudyBlock& block : result.blocks)
        out += "<li><a href=\"#class-" + Html(block.inputClass->name) + "\">" + Html(block.inputClass->name) +
               "</a>: " + Html(block.inputClass->description) + "</li>\n";
    return out + "<li><a href=\"#maps\">maps</a></li>\n<li><a href=\"#environment\">environment</a> and "
                 "<a href=\"#command\">command line</a></li>\n</ul></nav>\n";
}

// Each class's times, wrong answers, counts and examples.
std::string StudySection(const analysis::StudyResult& result)
{
    std::ostringstream out;
    // This text explains by hand what other code draws: the charts' marks, the columns of
    // CountsTable and the * and ^ that follow a method's name. A change to any of them has to be
    // carried over here.
    out << "<section id=\"study\">\n<div class=\"keep\">\n<h2>Speed and wrong answers by class of "
           "input</h2>\n"
        << "<p>Left: thread CPU time per check, the median of the samples (mark: a circle for the four "
           "tests, a diamond for the exact answer, a triangle for the other methods) and its 95% confidence "
           "interval (grey bar), on one scale for every class; the dashed line is the loop alone. Each check "
           "converts its integers afresh and calls the method through a pointer, as the window's loop does. "
           "Right: the share of all the class's points each method does not get right: <b>rounding</b> "
           "(wrong inside or outside), <b>boundary</b> (wrong on an edge or at a vertex: its boundary rule "
           "not followed), the errors raised instead of an answer, and <b>input rounding</b> (float inputs "
           "whose exact class the conversion changed: not judged, and not right). The table gives the "
           "counts: <b>right</b> is the share of all the points, the one denominator of the charts, the "
           "summary and study's tables; <b>judged</b> the points judged right or wrong (all but the errors "
           "and input rounding); <b>order</b> the share of points whose answer changes when the vertices are "
           "rotated or "
           "reversed; * marks an open boundary (an edge is outside), ^ the top-left rule (a top or a left "
           "edge is inside, the others outside).</p>\n"
        << ColourKey() << "</div>\n";
    // Worked out once from the whole result, before the loop. An axis for each block would break
    // the text's promise of one scale for every class.
    const TimeAxis timeAxis = TimeAxisFor(result);
    for (const analysis::StudyBlock& block : result.blocks) {
        // The id set here is the target of the links to a class. The speed chart is marked as
        // varying as a whole, the chart of wrong answers not at all, as it shows counts;
        // CountsTable marks its own time cells.
        out << "<section class=\"class-block\" id=\"class-" << Html(block.inputClass->name) << "\">\n<h3>"
            << Html(block.inputClass->name) << ": " << Html(block.inputClass->description) << "</h3>\n"
            << "<div class=\"pair\">\n"
            << Varies("<figure class=\"chart speed\" data-class=\"" + Html(block.inputClass->name) + "\">" +
                      SpeedChart(block, timeAxis) + "</figure>\n")
            << "<figure class=\"chart wrong\" data-class=\"" << Html(block.inputClass->name) << "\">"
            << WrongChart(block) << "</figure>\n</div>\n"
            << CountsTable(block) << SeamsTable(block) << ExamplesList(block) << "</section>\n";
    }
    out << "</section>\n";
    return out.str();
}

std::string EnvironmentSection(const ReportContent& c)
{
    // The value is turned into its display text first and escaped afterwards, so that whatever a
    // field holds reaches the page as text.
    std::string environmentRows;
    for (const auto& [name, value] : c.environmentFields)
        environmentRows += "<tr><th scope=\"row\">" + Html(name) + "</th><td>" +
                           Html(EnvironmentFieldText(name, value)) + "</td></tr>\n";
    // The warnings are drawn from c.environment, the rows above from c.environmentFields, so the
    // two must describe the same run. They go inside the varying part, and without any warning the
    // list is left out.
    std::string warnings;
    for (const std::string& warning : analysis::EnvironmentWarnings(c.environment))
        warnings += "<li>" + Html(warning) + "</li>\n";
    return "<section id=\"environment\">\n<div class=\"keep\">\n<h2>Environment</h2>\n"
           "<p>The conditions the times were taken under, as study's JSON records them.</p>\n" +
           Varies("<table class=\"environment\">\n<tbody>\n<tr><th scope=\"row\">trilab_version</th><td>" +
                  std::string(TRILAB_VERSION) + "</td></tr>\n" + environmentRows + "</tbody>\n</table>\n" +
                  (warnings.empty() ? "" : "<ul class=\"warnings\">\n" + warnings + "</ul>\n")) +
           "</div>\n</section>\n";
}

// The command is escaped so that quotes and angle brackets in its arguments show as they were
// typed. Only the command is marked as varying; the sentence above it stays open to comparison.
std::string CommandSection(const ReportContent& c)
{
    return "<section id=\"command\">\n<div class=\"keep\">\n<h2>Command line</h2>\n<p>This report, again "
           "(the times will differ):</p>\n" +
           Varies("<pre><code>" + Html(c.commandLine) + "</code></pre>\n") + "</div>\n</section>\n";
}

} // namespace

// Head opens the document and the last literal closes it, with each section closing its own tags
// in between. The text fixes the order on the page but not the order of the calls, which C++
// leaves open for the operands of +, so no section may rely on another having run. An exception
// from any of them leaves no partial page.
std::string ReportPage(const ReportContent& c)
{
    return Head(c) + "<body>\n<main>\n" + Opening(c.study, c.result) + SummarySection(c.result) +
           SeamsSummary(c.result) + Contents(c.result) + StudySection(c.result) + MapSection(c.map) +
           SampleSeamsSection(c.study.methods) + EnvironmentSection(c) + CommandSection(c) +
           "</main>\n</body>\n</html>\n";
}

} // namespace drawing
