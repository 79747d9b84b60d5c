#include "recording/frameminmax.h"

#include <algorithm>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Per-lane minimum and maximum of interleaved frames: lane k is the byte k of
// every frame. mins and maxs hold frameBytes entries and are widened, not
// reset. 16-byte vectors carry 16 / frameBytes whole frames when frameBytes
// divides 16; other widths keep one accumulator per vector of a repeating
// group of lcm(frameBytes, 16) bytes.
void frameMinMax(const uint8_t* data, int64_t frames, int frameBytes, uint8_t* mins, uint8_t* maxs) {
  const int64_t bytes = frames * frameBytes;
  int64_t done = 0;
#if defined(__SSE2__)
  const int group = frameBytes <= 16 ? frameBytes / std::gcd(frameBytes, 16) : 0;  // vectors per group
  if (group > 0 && bytes >= 16 * group * 4) {
    __m128i lo[16], hi[16];
    for (int v = 0; v < group; ++v) {
      lo[v] = _mm_set1_epi8(char(0xFF));
      hi[v] = _mm_setzero_si128();
    }
    const int64_t groupBytes = 16 * group;
    const int64_t whole = bytes / groupBytes * groupBytes;
    if (group == 1) {
      __m128i lo1 = lo[0], hi1 = hi[0], lo2 = lo[0], hi2 = hi[0];
      int64_t i = 0;
      for (; i + 32 <= whole; i += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
        lo1 = _mm_min_epu8(lo1, a);
        hi1 = _mm_max_epu8(hi1, a);
        lo2 = _mm_min_epu8(lo2, b);
        hi2 = _mm_max_epu8(hi2, b);
      }
      for (; i < whole; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        lo1 = _mm_min_epu8(lo1, a);
        hi1 = _mm_max_epu8(hi1, a);
      }
      lo[0] = _mm_min_epu8(lo1, lo2);
      hi[0] = _mm_max_epu8(hi1, hi2);
    } else {
      for (int64_t i = 0; i < whole; i += groupBytes)
        for (int v = 0; v < group; ++v) {
          __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * v));
          lo[v] = _mm_min_epu8(lo[v], a);
          hi[v] = _mm_max_epu8(hi[v], a);
        }
    }
    alignas(16) uint8_t loBytes[16], hiBytes[16];
    for (int v = 0; v < group; ++v) {
      _mm_store_si128(reinterpret_cast<__m128i*>(loBytes), lo[v]);
      _mm_store_si128(reinterpret_cast<__m128i*>(hiBytes), hi[v]);
      for (int j = 0; j < 16; ++j) {
        const int lane = (16 * v + j) % frameBytes;
        mins[lane] = std::min(mins[lane], loBytes[j]);
        maxs[lane] = std::max(maxs[lane], hiBytes[j]);
      }
    }
    done = whole;
  }
#endif
  for (int64_t i = done; i < bytes; i += frameBytes)
    for (int lane = 0; lane < frameBytes; ++lane) {
      mins[lane] = std::min(mins[lane], data[i + lane]);
      maxs[lane] = std::max(maxs[lane], data[i + lane]);
    }
}

