// CP1251 <-> UTF-8. Every text in our files is CP1251; the program and the
// tool work in UTF-8 (QString and the terminal).
#pragma once
#include <string>
#include <string_view>

namespace cp1251 {
// Bytes of CP1251 text to UTF-8. Never fails: every CP1251 byte has a meaning
// (the one unassigned code, 0x98, becomes U+FFFD).
std::string toUtf8(std::string_view cp1251Bytes);
// UTF-8 to CP1251. Characters CP1251 cannot hold become '?'.
std::string fromUtf8(std::string_view utf8);
}  // namespace cp1251
