#include "catalogue/crc32_clmul.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define QV_HAVE_CLMUL_CODE 1
#endif

// The 32-bit Windows ABI keeps the stack aligned to 4 bytes only, and this
// function is reached from threads and callbacks that system code starts.
// The compiler spills 16-byte values to the stack and reads them back with
// instructions that fault unless they are aligned, so the function aligns its
// own stack on entry.
#if defined(__i386__)
#define QV_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define QV_ALIGN_STACK
#endif

namespace catalogue {

#if QV_HAVE_CLMUL_CODE

bool HaveCarrylessMultiply() {
  static const bool have = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & bit_PCLMUL) != 0 && (c & bit_SSE4_1) != 0;
  }();
  return have;
}

// Folds 128 bits forward over the next 128 and adds those in.
__attribute__((target("pclmul,sse4.1"))) static inline __m128i Fold16(__m128i x, __m128i next,
                                                                       __m128i k) {
  __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, next), low);
}

// The folding constants of the reflected polynomial 0xEDB88320: x^(4*128+32),
// x^(4*128-32) mod P for the 64-byte folds, x^(128+32), x^(128-32) for the
// 16-byte folds, x^64 mod P, and P with its Barrett constant.
QV_ALIGN_STACK __attribute__((target("pclmul,sse4.1"))) uint32_t Crc32UpdateClmul(uint32_t crc,
                                                                   const unsigned char* p,
                                                                   size_t count) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i k5k0 = _mm_set_epi64x(0x0000000000LL, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);

  __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00));
  __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10));
  __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20));
  __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  p += 64;
  count -= 64;

  __m128i k = k1k2;
  while (count >= 64) {
    __m128i x5 = _mm_clmulepi64_si128(x1, k, 0x00);
    __m128i x6 = _mm_clmulepi64_si128(x2, k, 0x00);
    __m128i x7 = _mm_clmulepi64_si128(x3, k, 0x00);
    __m128i x8 = _mm_clmulepi64_si128(x4, k, 0x00);
    x1 = _mm_clmulepi64_si128(x1, k, 0x11);
    x2 = _mm_clmulepi64_si128(x2, k, 0x11);
    x3 = _mm_clmulepi64_si128(x3, k, 0x11);
    x4 = _mm_clmulepi64_si128(x4, k, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00)));
    x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10)));
    x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20)));
    x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30)));
    p += 64;
    count -= 64;
  }

  // Four lanes into one.
  k = k3k4;
  x1 = Fold16(x1, x2, k);
  x1 = Fold16(x1, x3, k);
  x1 = Fold16(x1, x4, k);
  while (count >= 16) {
    x1 = Fold16(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k);
    p += 16;
    count -= 16;
  }

  // 128 bits to 64, then the Barrett reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, low32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5k0, 0x00), x2);

  x2 = _mm_and_si128(x1, low32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
  x2 = _mm_and_si128(x2, low32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

#else

bool HaveCarrylessMultiply() { return false; }
uint32_t Crc32UpdateClmul(uint32_t crc, const unsigned char*, size_t) { return crc; }

#endif

}  // namespace catalogue
