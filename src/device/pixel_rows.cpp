// pixel_rows.cpp -- keyed copies, keyed stretches and 16-bit expansion, SSE2 and scalar
#include "device/pixel_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace {

// All ones where v is not the key, all zeros where it is: a select without a jump.
template <typename T>
T keep_mask(T v)
{
    return static_cast<T>(-static_cast<T>(v != 0));
}

template <typename T>
T select_keyed(T over, T under)
{
    T m = keep_mask(over);
    return static_cast<T>((over & m) | (under & static_cast<T>(~m)));
}

template <typename T>
void copy_keyed_scalar(T* out, const T* in, std::int64_t n, bool backwards)
{
    if (backwards) {
        for (std::int64_t i = n - 1; i >= 0; --i) out[i] = select_keyed(in[i], out[i]);
    } else {
        for (std::int64_t i = 0; i < n; ++i) out[i] = select_keyed(in[i], out[i]);
    }
}

template <typename T>
void stretch_keyed_scalar(T* out, const T* in, const std::int32_t* xs, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) out[i] = select_keyed(in[xs[i]], out[i]);
}

std::uint32_t expand16(std::uint32_t p, bool five)
{
    std::uint32_t r5 = five ? (p >> 10) & 31 : p >> 11;
    std::uint32_t b5 = p & 31;
    std::uint32_t g = five ? ((p >> 5) & 31) << 3 : ((p >> 5) & 63) << 2;
    g |= five ? g >> 5 : g >> 6;
    std::uint32_t r = (r5 << 3) | (r5 >> 2), b = (b5 << 3) | (b5 >> 2);
    return (r << 16) | (g << 8) | b;
}

#if defined(__SSE2__)

// The key is 0, so where in holds it in's own bits are all zero: the select is
// in | (out & key), one operation shorter than the usual and/andnot/or.
template <int Bits>
inline __m128i select_block(__m128i v, __m128i d)
{
    __m128i key = Bits == 16 ? _mm_cmpeq_epi16(v, _mm_setzero_si128()) : _mm_cmpeq_epi32(v, _mm_setzero_si128());
    return _mm_or_si128(v, _mm_and_si128(key, d));
}

// One block of 16 bytes: out keeps its pixel where in holds the key.
template <int Bits>
inline void copy_block(void* out, const void* in)
{
    __m128i v = _mm_loadu_si128(static_cast<const __m128i*>(in));
    __m128i d = _mm_loadu_si128(static_cast<const __m128i*>(out));
    _mm_storeu_si128(static_cast<__m128i*>(out), select_block<Bits>(v, d));
}

// Two blocks at once: both loads of in and of out go before either store, which keeps the
// loads of the next pair from waiting on the stores and still reads every overlapping byte
// before it is written (the pair moves in the direction of the copy).
template <int Bits>
inline void copy_pair(void* out, const void* in)
{
    auto* o = static_cast<__m128i*>(out);
    const auto* i = static_cast<const __m128i*>(in);
    __m128i v0 = _mm_loadu_si128(i), v1 = _mm_loadu_si128(i + 1);
    __m128i d0 = _mm_loadu_si128(o), d1 = _mm_loadu_si128(o + 1);
    _mm_storeu_si128(o, select_block<Bits>(v0, d0));
    _mm_storeu_si128(o + 1, select_block<Bits>(v1, d1));
}

template <typename T>
void copy_keyed_sse2(T* out, const T* in, std::int64_t n, bool backwards)
{
    constexpr int kStep = 16 / sizeof(T);
    constexpr int kBits = sizeof(T) * 8;
    std::int64_t blocks = n / kStep;
    std::int64_t tail = n - blocks * kStep;
    if (backwards) {
        // Blocks from the end down, then the head: every read comes before the write that
        // could overlap it.
        std::int64_t b = blocks - 1;
        for (; b >= 1; b -= 2) copy_pair<kBits>(out + tail + (b - 1) * kStep, in + tail + (b - 1) * kStep);
        if (b == 0) copy_block<kBits>(out + tail, in + tail);
        copy_keyed_scalar(out, in, tail, true);
    } else {
        std::int64_t b = 0;
        for (; b + 2 <= blocks; b += 2) copy_pair<kBits>(out + b * kStep, in + b * kStep);
        if (b < blocks) copy_block<kBits>(out + b * kStep, in + b * kStep);
        copy_keyed_scalar(out + blocks * kStep, in + blocks * kStep, tail, false);
    }
}

void stretch_keyed32_sse2(std::uint32_t* out, const std::uint32_t* in, const std::int32_t* xs, std::int64_t n)
{
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_set_epi32(static_cast<int>(in[xs[i + 3]]), static_cast<int>(in[xs[i + 2]]),
                                  static_cast<int>(in[xs[i + 1]]), static_cast<int>(in[xs[i]]));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), select_block<32>(v, d));
    }
    stretch_keyed_scalar(out + i, in, xs + i, n - i);
}

// Eight pixels gathered through the table, joined four to a 64-bit word: two moves into the
// register instead of eight inserts.
inline __m128i gather8(const std::uint16_t* in, const std::int32_t* xs)
{
    auto quad = [&](const std::int32_t* x) {
        return static_cast<long long>(std::uint64_t{in[x[0]]} | std::uint64_t{in[x[1]]} << 16 |
                                      std::uint64_t{in[x[2]]} << 32 | std::uint64_t{in[x[3]]} << 48);
    };
    return _mm_set_epi64x(quad(xs + 4), quad(xs));
}

inline void store_keyed8(std::uint16_t* out, __m128i v)
{
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), select_block<16>(v, d));
}

void stretch_keyed16_sse2(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs, std::int64_t n)
{
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) store_keyed8(out + i, gather8(in, xs + i));
    stretch_keyed_scalar(out + i, in, xs + i, n - i);
}

// Eight pixels picked from Loads blocks of 16 bytes by their shuffles (byte 0x80 gives 0).
template <int Segments>
__attribute__((target("ssse3"))) inline __m128i pick8(const std::uint16_t* at, const std::uint8_t* masks)
{
    const auto* from = reinterpret_cast<const __m128i*>(at);
    const auto* mask = reinterpret_cast<const __m128i*>(masks);
    __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(from), _mm_loadu_si128(mask));
    for (int k = 1; k < Segments; ++k)
        v = _mm_or_si128(v, _mm_shuffle_epi8(_mm_loadu_si128(from + k), _mm_loadu_si128(mask + k)));
    return v;
}

template <int Loads>
__attribute__((target("ssse3"))) void shuffle_blocks(std::uint16_t* out, const std::uint16_t* in,
                                                     const StretchPlan16* plan)
{
    // Held in locals: the stores to out could otherwise alias the plan and reload it.
    const std::int32_t* starts = plan->starts.data();
    const std::uint8_t* masks = plan->masks.data();
    const std::int64_t count = plan->shuffled;
    std::int64_t b = 0;
    for (; b + 2 <= count; b += 2) {
        __m128i v0 = pick8<Loads>(in + starts[b], masks + b * kStretchMaskBytes);
        __m128i v1 = pick8<Loads>(in + starts[b + 1], masks + (b + 1) * kStretchMaskBytes);
        store_keyed8(out + b * 8, v0);
        store_keyed8(out + b * 8 + 8, v1);
    }
    if (b < count) store_keyed8(out + b * 8, pick8<Loads>(in + starts[b], masks + b * kStretchMaskBytes));
}

// Two rows of one plan: each block's start and masks are loaded once for both rows, which
// leaves the loads of the two sources and of the two destinations.
template <int Loads>
__attribute__((target("ssse3"))) void shuffle_blocks_pair(std::uint16_t* out0, std::uint16_t* out1,
                                                          const std::uint16_t* in0, const std::uint16_t* in1,
                                                          const StretchPlan16* plan)
{
    const std::int32_t* starts = plan->starts.data();
    const std::uint8_t* masks = plan->masks.data();
    const std::int64_t count = plan->shuffled;
    for (std::int64_t b = 0; b < count; ++b) {
        const auto* mask = reinterpret_cast<const __m128i*>(masks + b * kStretchMaskBytes);
        const auto* from0 = reinterpret_cast<const __m128i*>(in0 + starts[b]);
        const auto* from1 = reinterpret_cast<const __m128i*>(in1 + starts[b]);
        __m128i m = _mm_loadu_si128(mask);
        __m128i v0 = _mm_shuffle_epi8(_mm_loadu_si128(from0), m);
        __m128i v1 = _mm_shuffle_epi8(_mm_loadu_si128(from1), m);
        for (int k = 1; k < Loads; ++k) {
            m = _mm_loadu_si128(mask + k);
            v0 = _mm_or_si128(v0, _mm_shuffle_epi8(_mm_loadu_si128(from0 + k), m));
            v1 = _mm_or_si128(v1, _mm_shuffle_epi8(_mm_loadu_si128(from1 + k), m));
        }
        store_keyed8(out0 + b * 8, v0);
        store_keyed8(out1 + b * 8, v1);
    }
}

// The leading blocks the plan covers by shuffles, the same number of loads for each so that
// the loop takes no branch per block; the rest gathered one pixel at a time.
__attribute__((target("ssse3"))) void stretch_keyed16_ssse3(std::uint16_t* out, const std::uint16_t* in,
                                                            const std::int32_t* xs, const StretchPlan16* plan,
                                                            std::int64_t n)
{
    if (plan->loads == 2) shuffle_blocks<2>(out, in, plan);
    else if (plan->loads == 4) shuffle_blocks<4>(out, in, plan);
    std::int64_t i = plan->loads ? plan->shuffled * 8 : 0;
    stretch_keyed16_sse2(out + i, in, xs + i, n - i);
}

bool has_ssse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// 16-bit pixels into XRGB8888, worked on in their own 16-bit lanes (of a vector of either
// width): each channel is shifted into its byte and its top bits repeated below it, and blue
// and green are joined into one lane (gb); red with its zero byte (r) is interleaved after them.
template <typename V>
__attribute__((always_inline)) inline void expand_lanes(const V& p, bool five, V* gb, V* r)
{
    V g;
    if (five) {
        *r = ((p >> 7) & 0xF8) | ((p >> 12) & 7);
        g = ((p >> 2) & 0xF8) | ((p >> 7) & 7);
    } else {
        *r = ((p >> 8) & 0xF8) | (p >> 13);
        g = ((p >> 3) & 0xFC) | ((p >> 9) & 3);
    }
    *gb = (((p << 3) & 0xF8) | ((p >> 2) & 7)) | (g << 8);
}

using Lanes8 = std::uint16_t __attribute__((vector_size(16)));
using Lanes16 = std::uint16_t __attribute__((vector_size(32)));

inline void expand8(std::uint32_t* out, __m128i p, bool five)
{
    // The same bits seen as eight 16-bit lanes and back; memcpy is how that is said portably.
    Lanes8 lanes, gb, r;
    std::memcpy(&lanes, &p, sizeof lanes);
    expand_lanes(lanes, five, &gb, &r);
    __m128i lanesGb, lanesR;
    std::memcpy(&lanesGb, &gb, sizeof gb);
    std::memcpy(&lanesR, &r, sizeof r);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(lanesGb, lanesR));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(lanesGb, lanesR));
}

void expand16_sse2(std::uint32_t* out, const std::uint16_t* in, std::int64_t n, bool five)
{
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) expand8(out + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), five);
    for (; i < n; ++i) out[i] = expand16(in[i], five);
}

// The same steps on sixteen pixels. The interleave works within each 128-bit half, so the
// halves are put back in pixel order before the stores.
__attribute__((target("avx2"))) inline void expand16x16(std::uint32_t* out, __m256i p, bool five)
{
    Lanes16 lanes, gb, r;
    std::memcpy(&lanes, &p, sizeof lanes);
    expand_lanes(lanes, five, &gb, &r);
    __m256i lanesGb, lanesR;
    std::memcpy(&lanesGb, &gb, sizeof gb);
    std::memcpy(&lanesR, &r, sizeof r);
    __m256i lo = _mm256_unpacklo_epi16(lanesGb, lanesR), hi = _mm256_unpackhi_epi16(lanesGb, lanesR);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
}

__attribute__((target("avx2"))) void expand16_avx2(std::uint32_t* out, const std::uint16_t* in, std::int64_t n,
                                                   bool five)
{
    std::int64_t i = 0;
    for (; i + 16 <= n; i += 16)
        expand16x16(out + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), five);
    expand16_sse2(out + i, in + i, n - i, five);
}

bool has_avx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// copy_pair on 32-byte blocks: the same order of loads and stores, twice the pixels a step.
template <int Bits>
__attribute__((target("avx2"))) inline void copy_pair_avx2(void* out, const void* in)
{
    auto* o = static_cast<__m256i*>(out);
    const auto* i = static_cast<const __m256i*>(in);
    __m256i v0 = _mm256_loadu_si256(i), v1 = _mm256_loadu_si256(i + 1);
    __m256i d0 = _mm256_loadu_si256(o), d1 = _mm256_loadu_si256(o + 1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i k0 = Bits == 16 ? _mm256_cmpeq_epi16(v0, zero) : _mm256_cmpeq_epi32(v0, zero);
    __m256i k1 = Bits == 16 ? _mm256_cmpeq_epi16(v1, zero) : _mm256_cmpeq_epi32(v1, zero);
    _mm256_storeu_si256(o, _mm256_or_si256(v0, _mm256_and_si256(k0, d0)));
    _mm256_storeu_si256(o + 1, _mm256_or_si256(v1, _mm256_and_si256(k1, d1)));
}

// Pairs of 32-byte blocks, the rest (at the end going forwards, at the start going
// backwards) by the SSE2 form, which keeps the order that makes overlapping rows safe.
template <typename T>
__attribute__((target("avx2"))) void copy_keyed_avx2(T* out, const T* in, std::int64_t n, bool backwards)
{
    constexpr int kStep = 64 / sizeof(T);
    constexpr int kBits = sizeof(T) * 8;
    std::int64_t pairs = n / kStep;
    std::int64_t rest = n - pairs * kStep;
    if (backwards) {
        for (std::int64_t p = pairs - 1; p >= 0; --p)
            copy_pair_avx2<kBits>(out + rest + p * kStep, in + rest + p * kStep);
        copy_keyed_sse2(out, in, rest, true);
    } else {
        for (std::int64_t p = 0; p < pairs; ++p) copy_pair_avx2<kBits>(out + p * kStep, in + p * kStep);
        copy_keyed_sse2(out + pairs * kStep, in + pairs * kStep, rest, false);
    }
}

// Two 16-byte pieces, at lo and hi, as the low and high halves of one register.
__attribute__((target("avx2"))) inline __m256i load_halves(const void* lo, const void* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
}

// Most blocks of a page hold no key pixel: those are stored without reading what they cover.
__attribute__((target("avx2"))) inline void store_keyed16(std::uint16_t* out, __m256i v)
{
    auto* o = reinterpret_cast<__m256i*>(out);
    __m256i k = _mm256_cmpeq_epi16(v, _mm256_setzero_si256());
    if (_mm256_testz_si256(k, k)) {
        _mm256_storeu_si256(o, v);
        return;
    }
    _mm256_storeu_si256(o, _mm256_or_si256(v, _mm256_and_si256(k, _mm256_loadu_si256(o))));
}

// shuffle_blocks_pair with two blocks a step: the byte shuffle works within each 128-bit half,
// so each half takes one block, its loads from that block's own start.
template <int Loads>
__attribute__((target("avx2"))) void shuffle_blocks_pair_avx2(std::uint16_t* out0, std::uint16_t* out1,
                                                              const std::uint16_t* in0, const std::uint16_t* in1,
                                                              const StretchPlan16* plan)
{
    const std::int32_t* starts = plan->starts.data();
    const std::uint8_t* masks = plan->masks.data();
    const std::int64_t count = plan->shuffled;
    std::int64_t b = 0;
    for (; b + 2 <= count; b += 2) {
        const std::uint8_t* maskA = masks + b * kStretchMaskBytes;
        const std::uint8_t* maskB = maskA + kStretchMaskBytes;
        const std::uint16_t* a0 = in0 + starts[b];
        const std::uint16_t* b0 = in0 + starts[b + 1];
        const std::uint16_t* a1 = in1 + starts[b];
        const std::uint16_t* b1 = in1 + starts[b + 1];
        __m256i m = load_halves(maskA, maskB);
        __m256i v0 = _mm256_shuffle_epi8(load_halves(a0, b0), m);
        __m256i v1 = _mm256_shuffle_epi8(load_halves(a1, b1), m);
        for (int k = 1; k < Loads; ++k) {
            m = load_halves(maskA + 16 * k, maskB + 16 * k);
            v0 = _mm256_or_si256(v0, _mm256_shuffle_epi8(load_halves(a0 + 8 * k, b0 + 8 * k), m));
            v1 = _mm256_or_si256(v1, _mm256_shuffle_epi8(load_halves(a1 + 8 * k, b1 + 8 * k), m));
        }
        store_keyed16(out0 + b * 8, v0);
        store_keyed16(out1 + b * 8, v1);
    }
    if (b < count) {
        store_keyed8(out0 + b * 8, pick8<Loads>(in0 + starts[b], masks + b * kStretchMaskBytes));
        store_keyed8(out1 + b * 8, pick8<Loads>(in1 + starts[b], masks + b * kStretchMaskBytes));
    }
}

#endif

}  // namespace

void rows_copy_keyed16_scalar(std::uint16_t* out, const std::uint16_t* in, std::int64_t n, bool backwards)
{
    copy_keyed_scalar(out, in, n, backwards);
}

void rows_copy_keyed32_scalar(std::uint32_t* out, const std::uint32_t* in, std::int64_t n, bool backwards)
{
    copy_keyed_scalar(out, in, n, backwards);
}

void rows_stretch_keyed16_scalar(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs, std::int64_t n)
{
    stretch_keyed_scalar(out, in, xs, n);
}

void rows_stretch_keyed32_scalar(std::uint32_t* out, const std::uint32_t* in, const std::int32_t* xs, std::int64_t n)
{
    stretch_keyed_scalar(out, in, xs, n);
}

void rows_plan_stretch16(StretchPlan16* plan, const std::int32_t* xs, std::int64_t n, std::int64_t readable)
{
    std::size_t blocks = static_cast<std::size_t>(n / 8);
    std::int32_t widest = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::int32_t* x = xs + b * 8;
        widest = std::max(widest, *std::max_element(x, x + 8) - *std::min_element(x, x + 8) + 1);
    }
    plan->loads = widest <= 16 ? 2 : widest <= 32 ? 4 : 0;
    plan->shuffled = 0;
    plan->starts.assign(blocks, 0);
    plan->masks.assign(blocks * kStretchMaskBytes, 0x80);
    if (!plan->loads) return;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::int32_t* x = xs + b * 8;
        std::int32_t start = *std::min_element(x, x + 8);
        // The loads must stay inside the source row; the blocks from here on are gathered.
        if (start + plan->loads * 8 > readable) break;
        plan->starts[b] = start;
        plan->shuffled = static_cast<std::int64_t>(b) + 1;
        for (int k = 0; k < 8; ++k) {
            // Each 16 bytes of source has its own shuffle, which leaves the others' lanes zero.
            int from = (x[k] - start) * 2;
            std::uint8_t* mask = plan->masks.data() + b * kStretchMaskBytes + (from / 16) * 16;
            mask[k * 2] = static_cast<std::uint8_t>(from % 16);
            mask[k * 2 + 1] = static_cast<std::uint8_t>(from % 16 + 1);
        }
    }
}

void rows_expand16_scalar(std::uint32_t* out, const std::uint16_t* in, std::int64_t n, int greenMask)
{
    bool five = greenMask == 0x03E0;
    for (std::int64_t i = 0; i < n; ++i) out[i] = expand16(in[i], five);
}

#if defined(__SSE2__)

void rows_copy_keyed16(std::uint16_t* out, const std::uint16_t* in, std::int64_t n, bool backwards)
{
    if (has_avx2()) copy_keyed_avx2(out, in, n, backwards);
    else copy_keyed_sse2(out, in, n, backwards);
}

void rows_copy_keyed32(std::uint32_t* out, const std::uint32_t* in, std::int64_t n, bool backwards)
{
    if (has_avx2()) copy_keyed_avx2(out, in, n, backwards);
    else copy_keyed_sse2(out, in, n, backwards);
}

void rows_stretch_keyed16(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs, std::int64_t n)
{
    stretch_keyed16_sse2(out, in, xs, n);
}

void rows_stretch_keyed32(std::uint32_t* out, const std::uint32_t* in, const std::int32_t* xs, std::int64_t n)
{
    stretch_keyed32_sse2(out, in, xs, n);
}

void rows_stretch_keyed16_planned(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs,
                                  const StretchPlan16* plan, std::int64_t n)
{
    if (has_ssse3()) stretch_keyed16_ssse3(out, in, xs, plan, n);
    else stretch_keyed16_sse2(out, in, xs, n);
}

void rows_stretch_keyed16_planned_pair(std::uint16_t* out0, std::uint16_t* out1, const std::uint16_t* in0,
                                       const std::uint16_t* in1, const std::int32_t* xs, const StretchPlan16* plan,
                                       std::int64_t n)
{
    if (!has_ssse3() || !plan->loads) {
        rows_stretch_keyed16_planned(out0, in0, xs, plan, n);
        rows_stretch_keyed16_planned(out1, in1, xs, plan, n);
        return;
    }
    if (has_avx2()) {
        if (plan->loads == 2) shuffle_blocks_pair_avx2<2>(out0, out1, in0, in1, plan);
        else shuffle_blocks_pair_avx2<4>(out0, out1, in0, in1, plan);
    } else if (plan->loads == 2) {
        shuffle_blocks_pair<2>(out0, out1, in0, in1, plan);
    } else {
        shuffle_blocks_pair<4>(out0, out1, in0, in1, plan);
    }
    std::int64_t i = plan->shuffled * 8;
    stretch_keyed16_sse2(out0 + i, in0, xs + i, n - i);
    stretch_keyed16_sse2(out1 + i, in1, xs + i, n - i);
}

void rows_expand16(std::uint32_t* out, const std::uint16_t* in, std::int64_t n, int greenMask)
{
    if (has_avx2()) expand16_avx2(out, in, n, greenMask == 0x03E0);
    else expand16_sse2(out, in, n, greenMask == 0x03E0);
}

#else

void rows_stretch_keyed16_planned_pair(std::uint16_t* out0, std::uint16_t* out1, const std::uint16_t* in0,
                                       const std::uint16_t* in1, const std::int32_t* xs, const StretchPlan16* plan,
                                       std::int64_t n)
{
    rows_stretch_keyed16_planned(out0, in0, xs, plan, n);
    rows_stretch_keyed16_planned(out1, in1, xs, plan, n);
}

void rows_copy_keyed16(std::uint16_t* out, const std::uint16_t* in, std::int64_t n, bool backwards)
{
    copy_keyed_scalar(out, in, n, backwards);
}

void rows_copy_keyed32(std::uint32_t* out, const std::uint32_t* in, std::int64_t n, bool backwards)
{
    copy_keyed_scalar(out, in, n, backwards);
}

void rows_stretch_keyed16(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs, std::int64_t n)
{
    stretch_keyed_scalar(out, in, xs, n);
}

void rows_stretch_keyed32(std::uint32_t* out, const std::uint32_t* in, const std::int32_t* xs, std::int64_t n)
{
    stretch_keyed_scalar(out, in, xs, n);
}

void rows_stretch_keyed16_planned(std::uint16_t* out, const std::uint16_t* in, const std::int32_t* xs,
                                  const StretchPlan16*, std::int64_t n)
{
    stretch_keyed_scalar(out, in, xs, n);
}

void rows_expand16(std::uint32_t* out, const std::uint16_t* in, std::int64_t n, int greenMask)
{
    rows_expand16_scalar(out, in, n, greenMask);
}

#endif
