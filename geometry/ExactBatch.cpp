// Many points of one triangle. Each edge's cross product is linear in the point:
//   (P - U) x (V - U) = px*ey - py*ex - (ux*ey - uy*ex),   with (ex, ey) = V - U,
// so a proper triangle is three rows of constants, and a point is two products per edge
// compared with a constant. For any 32-bit point the products fit in 64 bits; so do their
// difference and the constant when the edge vectors fit in 32 bits (and the constant in 64),
// and otherwise both are taken in 128. Degenerate triangles go point by point through
// ClassifyExactly.

#include "ExactClass.h"

#include "ExactSigns.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace geometry {

namespace {

// One edge of a proper triangle: its point's cross product is px*ey - py*ex - offset.
template <typename Wide>
struct Edge {
    std::int64_t ex = 0, ey = 0;
    Wide offset = 0;
};

template <typename Wide>
struct Edges {
    Edge<Wide> edge[3];
};

template <typename Wide>
Edges<Wide> EdgesOf(const IntTriangle& t)
{
    Edges<Wide> e;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t j = (i + 1) % 3;
        const std::int64_t ux = t[2 * i], uy = t[2 * i + 1];
        e.edge[i].ex = std::int64_t{t[2 * j]} - ux;
        e.edge[i].ey = std::int64_t{t[2 * j + 1]} - uy;
        e.edge[i].offset = static_cast<Wide>(__int128{ux} * e.edge[i].ey - __int128{uy} * e.edge[i].ex);
    }
    return e;
}

// The 64-bit form holds when every edge vector fits in 32 bits (then |px*ey - py*ex| < 2^63
// for any 32-bit point, -2^31 components included) and every offset fits in 64.
bool FitsIn64(const IntTriangle& t)
{
    const Edges<__int128> e = EdgesOf<__int128>(t);
    for (const Edge<__int128>& edge : e.edge) {
        const bool vector32 =
            edge.ex == static_cast<std::int32_t>(edge.ex) && edge.ey == static_cast<std::int32_t>(edge.ey);
        if (!vector32 || edge.offset != static_cast<std::int64_t>(edge.offset))
            return false;
    }
    return true;
}

// Collinear or coincident vertices: the shape of any point's answer says so.
bool Degenerate(const IntTriangle& t)
{
    return ClassifyExactly(t, t[0], t[1]).shape != Shape::Proper;
}

// The products px*ey and py*ex are exact in 64 bits for any 32-bit point (|ey| < 2^32), and
// their difference is set against the offset rather than reduced by it, which could overflow.
template <typename Wide>
Region RegionAt(const Edges<Wide>& e, std::int32_t px, std::int32_t py)
{
    unsigned positive = 0, negative = 0;
    for (unsigned i = 0; i < 3; ++i) {
        const Wide products = Wide{px * e.edge[i].ey} - Wide{py * e.edge[i].ex};
        positive |= unsigned{products > e.edge[i].offset} << i;
        negative |= unsigned{products < e.edge[i].offset} << i;
    }
    return exact::ProperRegion(positive, negative);
}

template <typename Wide>
void ScalarBatch(const Edges<Wide>& e, const std::int32_t* xs, const std::int32_t* ys, ExactAnswer* out,
                 std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = {Shape::Proper, RegionAt(e, xs[i], ys[i])};
}

template <typename Wide>
void ScalarRow(const Edges<Wide>& e, std::int32_t x0, std::int32_t y, ExactAnswer* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = {Shape::Proper,
                  RegionAt(e, static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(i)), y)};
}

// AVX2: four points a vector, one 64-bit lane each, and the answer of a lane is stored as the
// 8 bytes of an ExactAnswer.
static_assert(sizeof(ExactAnswer) == 8 && offsetof(ExactAnswer, region) == 4 &&
              std::is_trivially_copyable_v<ExactAnswer>);
static_assert(std::is_same_v<std::underlying_type_t<Shape>, std::int32_t> &&
              std::is_same_v<std::underlying_type_t<Region>, std::int32_t>);

struct Avx2Edges {
    __m256i ex[3], ey[3], offset[3];
};

__attribute__((target("avx2"))) Avx2Edges Broadcast(const Edges<std::int64_t>& e)
{
    Avx2Edges v;
    for (int i = 0; i < 3; ++i) {
        v.ex[i] = _mm256_set1_epi64x(e.edge[i].ex);
        v.ey[i] = _mm256_set1_epi64x(e.edge[i].ey);
        v.offset[i] = _mm256_set1_epi64x(e.edge[i].offset);
    }
    return v;
}

// Four answers from the lanes' px*ey - py*ex of each edge, set against its offset.
__attribute__((target("avx2"))) inline void StoreAnswers(const __m256i (&products)[3], const Avx2Edges& v,
                                                         ExactAnswer* out)
{
    __m256i positive = _mm256_setzero_si256(), negative = _mm256_setzero_si256(),
            code = _mm256_setzero_si256();
    for (int i = 0; i < 3; ++i) {
        const __m256i above = _mm256_cmpgt_epi64(products[i], v.offset[i]);
        const __m256i below = _mm256_cmpgt_epi64(v.offset[i], products[i]);
        positive = _mm256_or_si256(positive, above);
        negative = _mm256_or_si256(negative, below);
        // bit i of the code: on edge i's line
        code = _mm256_or_si256(
            code, _mm256_andnot_si256(_mm256_or_si256(above, below), _mm256_set1_epi64x(1 << i)));
    }
    // Both signs: code 7, which a proper triangle's point cannot otherwise have.
    code =
        _mm256_or_si256(code, _mm256_and_si256(_mm256_and_si256(positive, negative), _mm256_set1_epi64x(7)));
    const __m256i regions = _mm256_setr_epi32(
        static_cast<int>(exact::kProperRegion[0]), static_cast<int>(exact::kProperRegion[1]),
        static_cast<int>(exact::kProperRegion[2]), static_cast<int>(exact::kProperRegion[3]),
        static_cast<int>(exact::kProperRegion[4]), static_cast<int>(exact::kProperRegion[5]),
        static_cast<int>(exact::kProperRegion[6]), static_cast<int>(exact::kProperRegion[7]));
    // The region into each lane's high half, the shape into its low half.
    const __m256i region = _mm256_slli_epi64(_mm256_permutevar8x32_epi32(regions, code), 32);
    const __m256i answers = _mm256_or_si256(region, _mm256_set1_epi64x(static_cast<int>(Shape::Proper)));
    std::memcpy(static_cast<void*>(out), &answers, sizeof answers); // trivially copyable, as checked
}

__attribute__((target("avx2"))) void Avx2Batch(const Edges<std::int64_t>& e, const std::int32_t* xs,
                                               const std::int32_t* ys, ExactAnswer* out, std::size_t n)
{
    const Avx2Edges v = Broadcast(e);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i x4, y4;
        std::memcpy(&x4, xs + i, sizeof x4);
        std::memcpy(&y4, ys + i, sizeof y4);
        const __m256i x = _mm256_cvtepi32_epi64(x4), y = _mm256_cvtepi32_epi64(y4);
        __m256i products[3];
        for (int k = 0; k < 3; ++k)
            products[k] = _mm256_sub_epi64(_mm256_mul_epi32(x, v.ey[k]), _mm256_mul_epi32(y, v.ex[k]));
        StoreAnswers(products, v, out + i);
    }
    ScalarBatch(e, xs + i, ys + i, out + i, n - i);
}

// Along a row the products grow by ey from one x to the next: the vector steps by 4*ey.
__attribute__((target("avx2"))) void Avx2Row(const Edges<std::int64_t>& e, std::int32_t x0, std::int32_t y,
                                             ExactAnswer* out, std::size_t n)
{
    const Avx2Edges v = Broadcast(e);
    __m256i products[3], step[3];
    for (int k = 0; k < 3; ++k) {
        const std::int64_t first = std::int64_t{x0} * e.edge[k].ey - std::int64_t{y} * e.edge[k].ex;
        const __m256i lane = _mm256_mul_epi32(_mm256_setr_epi64x(0, 1, 2, 3), v.ey[k]);
        products[k] = _mm256_add_epi64(_mm256_set1_epi64x(first), lane);
        step[k] = _mm256_slli_epi64(v.ey[k], 2);
    }
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        StoreAnswers(products, v, out + i);
        for (int k = 0; k < 3; ++k)
            products[k] = _mm256_add_epi64(products[k], step[k]);
    }
    ScalarRow(e, static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(i)), y, out + i, n - i);
}

bool UseAvx2(BatchPath path)
{
    return path == BatchPath::Fastest && BatchHasSimd();
}

} // namespace

bool BatchHasSimd()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

void ClassifyBatch(const IntTriangle& t, std::span<const std::int32_t> xs, std::span<const std::int32_t> ys,
                   std::span<ExactAnswer> out, BatchPath path)
{
    if (xs.size() != ys.size() || xs.size() != out.size())
        throw std::invalid_argument("ClassifyBatch: xs, ys and out differ in length");
    const std::size_t n = out.size();
    if (Degenerate(t)) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = ClassifyExactly(t, xs[i], ys[i]);
    } else if (!FitsIn64(t)) {
        ScalarBatch(EdgesOf<__int128>(t), xs.data(), ys.data(), out.data(), n);
    } else if (UseAvx2(path)) {
        Avx2Batch(EdgesOf<std::int64_t>(t), xs.data(), ys.data(), out.data(), n);
    } else {
        ScalarBatch(EdgesOf<std::int64_t>(t), xs.data(), ys.data(), out.data(), n);
    }
}

void ClassifyRow(const IntTriangle& t, std::int32_t x0, std::int32_t y, std::span<ExactAnswer> out,
                 BatchPath path)
{
    const std::size_t n = out.size();
    if (n > 0 &&
        n - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - std::int64_t{x0}))
        throw std::out_of_range("ClassifyRow: the row passes the largest 32-bit x");
    if (Degenerate(t)) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = ClassifyExactly(t, static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(i)), y);
    } else if (!FitsIn64(t)) {
        ScalarRow(EdgesOf<__int128>(t), x0, y, out.data(), n);
    } else if (UseAvx2(path)) {
        Avx2Row(EdgesOf<std::int64_t>(t), x0, y, out.data(), n);
    } else {
        ScalarRow(EdgesOf<std::int64_t>(t), x0, y, out.data(), n);
    }
}

} // namespace geometry
