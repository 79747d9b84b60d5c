#include "common/commatext.h"

namespace {
bool needsQuotes(const std::string& item) {
  if (item.empty()) return false;
  for (unsigned char c : item)
    if (c <= ' ' || c == ',' || c == '"') return true;
  return false;
}
}  // namespace

std::string toCommaText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += ',';
    if (!needsQuotes(lines[i])) {
      text += lines[i];
      continue;
    }
    text += '"';
    for (char c : lines[i]) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    text += '"';
  }
  return text;
}

std::vector<std::string> fromCommaText(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  const size_t n = text.size();
  auto skipBlanks = [&] {
    while (at < n && static_cast<unsigned char>(text[at]) <= ' ') ++at;
  };
  skipBlanks();
  while (at < n) {
    std::string item;
    if (text[at] == '"') {
      ++at;
      while (at < n) {
        if (text[at] == '"') {
          if (at + 1 < n && text[at + 1] == '"') {
            item += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        item += text[at++];
      }
    } else {
      while (at < n && text[at] != ',' && static_cast<unsigned char>(text[at]) > ' ') item += text[at++];
    }
    lines.push_back(item);
    skipBlanks();
    if (at < n && text[at] == ',') {
      ++at;
      skipBlanks();
      if (at == n) lines.push_back("");
    }
  }
  return lines;
}
