// Rounding as the program's formulas use it: to the nearest integer, ties
// to the even neighbour, in exact integer arithmetic (a quotient formed in
// floating point can land on the wrong side of a half).
#pragma once
#include <cstdint>

// round(num / den) with ties to even; den > 0.
inline int64_t divRoundHalfEven(__int128 num, __int128 den) {
  __int128 q = num / den;
  __int128 r = num % den;
  if (r < 0) {
    r += den;
    q -= 1;
  }
  const __int128 twice = 2 * r;
  if (twice > den || (twice == den && (q & 1) != 0)) q += 1;
  return int64_t(q);
}
