#include "Compare.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

namespace analysis {

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double NormalCdf(double z)
{
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The z with NormalCdf(z) = p, for 0 < p < 1, by bisection: exact enough and plainly right.
double NormalQuantile(double p)
{
    double low = -40, high = 40;
    for (int i = 0; i < 200; ++i) {
        const double middle = (low + high) / 2;
        (NormalCdf(middle) < p ? low : high) = middle;
    }
    return (low + high) / 2;
}

// P(W <= w) for w = 0..mn, W the Mann-Whitney statistic of samples of m and n without ties:
// the share of the C(m+n, m) rank orders where the x values have exactly w y values below them.
// counts[j][u]: orders of the ranks seen so far with j of them x values and u pairs x > y; the
// rank k taken as the j-th x value lies above k - j y values. Sums only, so no cancellation.
std::vector<double> MannWhitneyCdf(std::size_t m, std::size_t n)
{
    const std::size_t pairs = m * n, row = pairs + 1;
    std::vector<double> counts((m + 1) * row, 0.0); // counts[j * row + u]
    if (counts.empty())
        return {}; // only when the sizes overflow; and it tells GCC the data is there
    counts[0] = 1;
    for (std::size_t k = 1; k <= m + n; ++k)
        for (std::size_t j = std::min(k, m); j >= 1; --j) {
            const std::size_t below = k - j; // y values below this rank
            if (below > n)
                continue;
            double* const taken = counts.data() + j * row;
            const double* const before = counts.data() + (j - 1) * row;
            for (std::size_t u = pairs + 1; u-- > below;)
                taken[u] += before[u - below];
        }
    const double* const all = counts.data() + m * row;
    double total = 0;
    for (std::size_t u = 0; u <= pairs; ++u)
        total += all[u];
    std::vector<double> cdf(row);
    double sum = 0;
    for (std::size_t u = 0; u <= pairs; ++u)
        cdf[u] = (sum += all[u]) / total;
    return cdf;
}

std::string Listed(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "none" : list;
}

} // namespace

double PairwiseDifference(const std::vector<double>& x, const std::vector<double>& y, std::size_t rank)
{
    // The differences as a matrix, row i holding x[i] - y[j] with y taken from its largest down,
    // so that each row and each column is ascending (rounding keeps the order, if not strictly).
    const std::size_t m = x.size(), n = y.size();
    const auto at = [&](std::size_t i, std::size_t j) { return x[i] - y[n - 1 - j]; };
    struct Row {
        std::size_t lo = 0, hi = 0;        // the columns still in question: left of them lie below the
                                           // difference sought, right of them above it
        std::size_t less = 0, notMore = 0; // how many lie below the pivot, how many not above it
    };
    std::vector<Row> rows(m, Row{0, n});
    std::vector<double> left;
    std::size_t below = 0;
    std::uint64_t random = 0x9e3779b97f4a7c15u; // a fixed stream: the same steps every run
    for (;;) {
        std::size_t open = 0;
        for (const Row& r : rows)
            open += r.hi - r.lo;
        if (open <= m + n) { // few enough to select among directly
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = rows[i].lo; j < rows[i].hi; ++j)
                    left.push_back(at(i, j));
            const auto nth = left.begin() + static_cast<std::ptrdiff_t>(rank - below);
            std::nth_element(left.begin(), nth, left.end());
            return *nth;
        }
        random = random * 6364136223846793005u + 1442695040888963407u;
        std::size_t pick = static_cast<std::size_t>((random >> 11) % open), row = 0;
        for (; pick >= rows[row].hi - rows[row].lo; ++row)
            pick -= rows[row].hi - rows[row].lo;
        const double pivot = at(row, rows[row].lo + pick);
        // Both counts fall as the rows rise, so one pass from the last column finds them all.
        std::size_t lessTotal = 0, notMoreTotal = 0;
        for (std::size_t i = 0, a = n, b = n; i < m; ++i) {
            while (a > 0 && !(at(i, a - 1) < pivot))
                --a;
            while (b > 0 && at(i, b - 1) > pivot)
                --b;
            rows[i].less = a;
            rows[i].notMore = b;
            lessTotal += a;
            notMoreTotal += b;
        }
        if (rank < lessTotal) {
            for (Row& r : rows)
                r.hi = std::min(r.hi, r.less);
        } else if (rank < notMoreTotal) {
            return pivot;
        } else {
            below = 0;
            for (Row& r : rows) {
                r.lo = std::max(r.lo, r.notMore);
                below += r.lo;
            }
        }
    }
}

ShiftEstimate HodgesLehmann(const std::vector<double>& xIn, const std::vector<double>& yIn, double confidence)
{
    std::vector<double> x = xIn, y = yIn;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    const std::size_t m = x.size(), n = y.size(), pairs = m * n;
    double statistic = 0; // pairs with x > y, ties counting half
    for (std::size_t i = 0, below = 0, notAbove = 0; i < m; ++i) {
        while (below < n && y[below] < x[i])
            ++below;
        while (notAbove < n && y[notAbove] <= x[i])
            ++notAbove;
        statistic += static_cast<double>(below) + 0.5 * static_cast<double>(notAbove - below);
    }
    const auto difference = [&](std::size_t rank) { return PairwiseDifference(x, y, rank); };

    // Tie groups of the pooled sample, for the exactness and the variance's correction.
    std::map<double, std::size_t> groups;
    for (const double a : x)
        ++groups[a];
    for (const double b : y)
        ++groups[b];
    double tieTerm = 0;
    for (const auto& [value, size] : groups) {
        const auto t = static_cast<double>(size);
        tieTerm += t * t * t - t;
    }

    ShiftEstimate e;
    e.shift = pairs % 2 ? difference(pairs / 2) : (difference(pairs / 2 - 1) + difference(pairs / 2)) / 2;
    e.exact = m < 50 && n < 50 && groups.size() == m + n;
    const double alpha = 1 - confidence;
    const double mean = static_cast<double>(pairs) / 2;
    const auto total = static_cast<double>(m + n);

    // k: the interval's ends are the k-th smallest and the k-th largest difference.
    std::size_t k = 1;
    if (e.exact) {
        const std::vector<double> cdf = MannWhitneyCdf(m, n);
        std::size_t q = 0; // R's qwilcox: the smallest q with P(W <= q) >= alpha/2
        while (q < pairs && cdf[q] < alpha / 2 * (1 - 64 * 1e-16))
            ++q;
        k = std::max<std::size_t>(q, 1);
        e.confidence = 1 - 2 * cdf[k - 1]; // the chance that the shift lies beyond either end
        const double lower = statistic > mean ? 1 - cdf[static_cast<std::size_t>(statistic) - 1]
                                              : cdf[static_cast<std::size_t>(statistic)];
        e.pValue = std::min(1.0, 2 * lower);
    } else {
        const double sigma =
            std::sqrt(static_cast<double>(pairs) / 12 * (total + 1 - tieTerm / (total * (total - 1))));
        if (sigma > 0) {
            // P(W <= q) ~ Phi((q + 1/2 - mn/2) / sigma): the smallest q where that reaches alpha/2.
            const double q = std::ceil(mean - 0.5 + sigma * NormalQuantile(alpha / 2));
            k = q < 1 ? 1 : std::min(static_cast<std::size_t>(q), pairs);
            e.confidence = 1 - 2 * NormalCdf((static_cast<double>(k) - 1 + 0.5 - mean) / sigma);
            const double offset = statistic - mean;
            const double z = (offset - (offset > 0 ? 0.5 : offset < 0 ? -0.5 : 0)) / sigma;
            e.pValue = std::min(1.0, 2 * NormalCdf(-std::abs(z)));
        } else {
            e.confidence = 1; // every value the same: no shift, and nothing uncertain about it
            e.pValue = 1;
        }
    }
    e.low = difference(k - 1);
    e.high = difference(pairs - k);
    return e;
}

std::string Describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Faster:
        return "faster";
    case Verdict::Slower:
        return "slower";
    case Verdict::WithinNoise:
        return "within noise";
    case Verdict::NoSignificantChange:
        break;
    }
    return "no significant change";
}

std::vector<Comparison> CompareRuns(const std::vector<NamedSamples>& oldRun,
                                    const std::vector<NamedSamples>& newRun, double confidence,
                                    double noiseBand)
{
    const auto usable = [](const NamedSamples& row) {
        return !row.samples.empty() &&
               std::all_of(row.samples.begin(), row.samples.end(), [](double s) { return s > 0; });
    };
    const auto logs = [](const std::vector<double>& samples) {
        std::vector<double> l;
        for (const double s : samples)
            l.push_back(std::log(s));
        return l;
    };
    std::vector<Comparison> comparisons;
    for (const NamedSamples& now : newRun) {
        const auto before = std::find_if(oldRun.begin(), oldRun.end(),
                                         [&](const NamedSamples& row) { return row.name == now.name; });
        if (before == oldRun.end() || !usable(now) || !usable(*before))
            continue;
        const ShiftEstimate e = HodgesLehmann(logs(now.samples), logs(before->samples), confidence);
        Comparison c;
        c.name = now.name;
        c.oldMedian = Median(before->samples);
        c.newMedian = Median(now.samples);
        c.oldCount = before->samples.size();
        c.newCount = now.samples.size();
        c.ratio = std::exp(e.shift);
        c.low = std::exp(e.low);
        c.high = std::exp(e.high);
        c.confidence = e.confidence;
        c.pValue = e.pValue;
        c.exact = e.exact;
        // Too few samples cannot reach the confidence asked for: then no verdict either way.
        const bool significant = e.confidence >= confidence - 1e-9 && (e.high < 0 || e.low > 0);
        if (significant && c.high < 1 - noiseBand)
            c.verdict = Verdict::Faster;
        else if (significant && c.low > 1 + noiseBand)
            c.verdict = Verdict::Slower;
        else if (significant)
            c.verdict = Verdict::WithinNoise;
        comparisons.push_back(std::move(c));
    }
    return comparisons;
}

namespace {

// The methods, or for study the classes, that the run timed, from its rows' names ("class/method").
std::vector<std::string> TimedParts(const TimedRun& run, bool classes)
{
    std::vector<std::string> names;
    for (const NamedSamples& row : run.rows) {
        const std::size_t slash = row.name.find('/');
        std::string part = slash == std::string::npos
                               ? (classes ? "" : row.name)
                               : (classes ? row.name.substr(0, slash) : row.name.substr(slash + 1));
        if (!part.empty() && std::find(names.begin(), names.end(), part) == names.end())
            names.push_back(std::move(part));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The rows of the run that the other run does not have.
std::vector<std::string> RowsOnlyIn(const TimedRun& run, const TimedRun& other)
{
    std::vector<std::string> names;
    for (const NamedSamples& row : run.rows)
        if (std::none_of(other.rows.begin(), other.rows.end(),
                         [&](const NamedSamples& o) { return o.name == row.name; }))
            names.push_back(row.name);
    return names;
}

} // namespace

std::vector<ComparisonWarning> ComparisonWarnings(const TimedRun& oldRun, const TimedRun& newRun,
                                                  const std::vector<Comparison>& comparisons)
{
    std::vector<ComparisonWarning> warnings;
    const auto say = [&warnings](std::string text) {
        warnings.push_back({ComparisonWarning::Kind::Stated, std::move(text), {}, false, false});
    };
    for (const std::string& w : oldRun.warnings)
        say("the old run: " + w);
    for (const std::string& w : newRun.warnings)
        say("the new run: " + w);
    for (const std::string& d : EnvironmentDifferences(oldRun.environment, newRun.environment))
        say(d + ": the ratios mix that change with the code's");
    for (const std::string_view key : kComparedConditions) {
        const auto before = oldRun.conditions.find(std::string(key)),
                   now = newRun.conditions.find(std::string(key));
        const bool inOld = before != oldRun.conditions.end(), inNew = now != newRun.conditions.end();
        if (inOld != inNew || (inOld && before->second != now->second))
            warnings.push_back(
                {ComparisonWarning::Kind::DifferentCondition, {}, std::string(key), false, false});
    }
    // bench's points repeated or drawn anew at every check: the branchy methods' times differ
    // most between the two, so the ratios would be the change of mode, not of the code's.
    const auto moving = [](const TimedRun& run) -> std::optional<bool> {
        const auto found = run.conditions.find("moving_point");
        return found == run.conditions.end() ? std::nullopt : std::optional(found->second == "true");
    };
    if (const std::optional<bool> before = moving(oldRun), now = moving(newRun);
        before && now && *before != *now)
        warnings.push_back({ComparisonWarning::Kind::DifferentPointOrders, {}, {}, *before, *now});
    // What each run timed: its methods and, for study, its classes.
    for (const bool classes : {false, true})
        if (const auto before = TimedParts(oldRun, classes), now = TimedParts(newRun, classes); before != now)
            say(std::string("the runs timed different ") + (classes ? "classes" : "methods") + ": " +
                Listed(before) + " in the old, " + Listed(now) + " in the new");
    const std::vector<std::string> oldOnly = RowsOnlyIn(oldRun, newRun), newOnly = RowsOnlyIn(newRun, oldRun);
    if (!oldOnly.empty() || !newOnly.empty())
        say("compared only in both runs, so left out: " +
            (oldOnly.empty() ? std::string() : Listed(oldOnly) + " (old run only)") +
            (!oldOnly.empty() && !newOnly.empty() ? "; " : "") +
            (newOnly.empty() ? std::string() : Listed(newOnly) + " (new run only)"));
    if (comparisons.empty())
        say(newRun.rowKind == "method" ? "no method was timed in both runs"
                                       : "no class and method was timed in both runs");
    return warnings;
}

} // namespace analysis
