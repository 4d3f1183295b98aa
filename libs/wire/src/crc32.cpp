// CRC-32 (zlib's: reflected polynomial 0xEDB88320, inverted before and after).
// Upgrades run every payload byte through it on both ends, so on x86-64 it
// folds 64 bytes at a time with carry-less multiplication; zlib's table code
// takes short inputs, the tail, and processors without that instruction.
#include <zlib.h>

#include <algorithm>

#include "vistrek/wire/firmware.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VISTREK_CRC_FOLDING 1
#endif

namespace vistrek::wire {
namespace {

std::uint32_t tableCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    // zlib takes lengths as uInt: feed large buffers in pieces.
    uLong value = crc;
    while (size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, 1u << 30);
        value = crc32(value, data, static_cast<uInt>(piece));
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(value);
}

#ifdef VISTREK_CRC_FOLDING

#define VISTREK_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

VISTREK_FOLDING_TARGET inline __m128i load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the constants in k, both halves, added onto the next 16 bytes.
VISTREK_FOLDING_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folds `size` bytes (a multiple of 16, at least 64) into the uninverted
// remainder `crc`. The constants are x^n mod P for the reflected polynomial,
// shifted into the bit order the multiplications use: k1/k2 fold across 64
// bytes, k3/k4 across 16, k5 from 64 to 32 bits, then Barrett reduction with
// P and floor(x^64 / P).
VISTREK_FOLDING_TARGET std::uint32_t foldCrc(std::uint32_t crc, const std::uint8_t* data,
                                             std::size_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(data + 16);
    __m128i x3 = load(data + 32);
    __m128i x4 = load(data + 48);
    data += 64;
    size -= 64;
    for (; size >= 64; data += 64, size -= 64) {
        x1 = fold(x1, k1k2, load(data));
        x2 = fold(x2, k1k2, load(data + 16));
        x3 = fold(x3, k1k2, load(data + 32));
        x4 = fold(x4, k1k2, load(data + 48));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; size >= 16; data += 16, size -= 16) x1 = fold(x1, k3k4, load(data));

    // 128 bits to 64.
    __m128i x2b = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    // 64 bits to 32 (plus the 32 that still need reducing).
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5k0, 0x00), x2b);
    // Barrett reduction to the 32-bit remainder.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool canFold() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#endif

}  // namespace

std::uint32_t crc32Of(ByteView bytes) { return crc32Update(0, bytes); }

std::uint32_t crc32Update(std::uint32_t crc, ByteView bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
#ifdef VISTREK_CRC_FOLDING
    if (size >= 64 && canFold()) {
        const std::size_t folded = size & ~std::size_t{15};
        crc = ~foldCrc(~crc, data, folded);
        data += folded;
        size -= folded;
    }
#endif
    return tableCrc(crc, data, size);
}

}  // namespace vistrek::wire
