// Whole small files in and out, for the program's own files (names
// catalogue, configuration files and base, text exports): read at once,
// written through a temporary file so that a failure leaves the old file
// whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FileBytes {
  enum State { Read, Missing, Unreadable } state = Missing;
  std::vector<uint8_t> bytes;
  std::string message;  // Unreadable: the system's reason, Russian where we say it
};
FileBytes readFileBytes(const std::string& path);

// "" or the reason the file could not be written; the old file is then as it was.
std::string writeFileSafely(const std::string& path, const std::vector<uint8_t>& bytes);
std::string writeFileSafely(const std::string& path, const std::string& text);

// UTF-8 text as CP1251 bytes, cut to at most maxBytes (one byte per
// character, so the cut never splits one).
std::string cp1251Cut(const std::string& utf8, size_t maxBytes);
