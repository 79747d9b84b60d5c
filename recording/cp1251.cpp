#include "recording/cp1251.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// One conversion through iconv. Bytes iconv cannot take are replaced by
// `replacement` and skipped (one byte in CP1251, one whole UTF-8 sequence in
// UTF-8), so damaged input still converts.
std::string convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement, bool inputIsUtf8) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  std::string out;
  std::vector<char> buffer(input.size() * 4 + 16);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), outPtr - buffer.data());
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip the offending character.
    out.append(replacement);
    size_t skip = 1;
    if (inputIsUtf8) {
      auto lead = static_cast<unsigned char>(*in);
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (skip > inLeft) skip = inLeft;
    }
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

namespace cp1251 {

std::string toUtf8(std::string_view cp1251Bytes) {
  return convert("UTF-8", "CP1251", cp1251Bytes, "\xEF\xBF\xBD", false);
}

std::string fromUtf8(std::string_view utf8) { return convert("CP1251", "UTF-8", utf8, "?", true); }

}  // namespace cp1251
