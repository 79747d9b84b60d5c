// liblhasa's -lh5- decoder, an independent implementation, as the reference
// for our codec in tests and benchmarks.
#pragma once
#include <lhasa.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace korvid::testing {

// Expands the code stream of a unit (after its 4-byte length) into out,
// `length` bytes at most. Returns how many bytes liblhasa delivered; it stops
// early where the stream runs out.
inline size_t expandWithLhasa(const uint8_t* unit, size_t unitSize, uint8_t* out, size_t length) {
  struct Input {
    const uint8_t* bytes;
    size_t size;
    size_t at;
  } input{unit, unitSize, std::min<size_t>(4, unitSize)};
  auto feed = [](void* buf, size_t len, void* user) -> size_t {
    auto* in = static_cast<Input*>(user);
    const size_t n = std::min(len, in->size - in->at);
    std::memcpy(buf, in->bytes + in->at, n);
    in->at += n;
    return n;
  };
  LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(const_cast<char*>("-lh5-")), feed, &input, length);
  size_t done = 0;
  while (done < length) {
    const size_t n = lha_decoder_read(decoder, out + done, length - done);
    if (n == 0) break;
    done += n;
  }
  lha_decoder_free(decoder);
  return done;
}

}  // namespace korvid::testing
