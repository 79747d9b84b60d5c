// A minimal JSON writer: keys come out in the order they are written.
#pragma once
#include <cstdio>
#include <string>

class JsonWriter {
 public:
  JsonWriter& beginObject() { separate(); out_ += '{'; first_ = true; return *this; }
  JsonWriter& endObject() { out_ += '}'; first_ = false; return *this; }
  JsonWriter& beginArray() { separate(); out_ += '['; first_ = true; return *this; }
  JsonWriter& endArray() { out_ += ']'; first_ = false; return *this; }
  JsonWriter& key(const std::string& k) {
    separate();
    quote(k);
    out_ += ": ";
    afterKey_ = true;
    return *this;
  }
  JsonWriter& value(const std::string& s) { separate(); quote(s); return *this; }
  JsonWriter& value(const char* s) { return value(std::string(s)); }
  JsonWriter& value(bool b) { separate(); out_ += b ? "true" : "false"; return *this; }
  JsonWriter& value(long long v) { separate(); out_ += std::to_string(v); return *this; }
  JsonWriter& value(unsigned long long v) { separate(); out_ += std::to_string(v); return *this; }
  JsonWriter& value(int v) { return value((long long)v); }
  JsonWriter& value(unsigned v) { return value((unsigned long long)v); }
  JsonWriter& value(long v) { return value((long long)v); }
  JsonWriter& value(unsigned long v) { return value((unsigned long long)v); }
  JsonWriter& value(double v) {
    separate();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    std::string text = buffer;
    if (text == "nan" || text == "inf" || text == "-inf") text = "null";
    out_ += text;
    return *this;
  }
  const std::string& str() const { return out_; }

 private:
  void separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!first_ && !out_.empty()) out_ += ", ";
    first_ = false;
  }
  void quote(const std::string& s) {
    out_ += '"';
    for (unsigned char c : s) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out_ += buffer;
          } else {
            out_ += char(c);
          }
      }
    }
    out_ += '"';
  }
  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};
