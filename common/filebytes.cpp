#include "common/filebytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "recording/cp1251.h"
#include "recording/recerror.h"
#include "recording/safefile.h"

FileBytes readFileBytes(const std::string& path) {
  FileBytes file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return file;
  if (S_ISDIR(st.st_mode)) {
    file.state = FileBytes::Unreadable;
    file.message = "это папка, а не файл";
    return file;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file.state = FileBytes::Unreadable;
    file.message = std::string("не удалось открыть файл: ") + std::strerror(errno);
    return file;
  }
  file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    file.state = FileBytes::Unreadable;
    file.message = "ошибка чтения файла";
    file.bytes.clear();
    return file;
  }
  file.state = FileBytes::Read;
  return file;
}

std::string writeFileSafely(const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    SafeFileWriter writer(path);
    writer.write(bytes.data(), bytes.size());
    writer.commit();
  } catch (const RecordingError& e) {
    return e.what();
  }
  return {};
}

std::string writeFileSafely(const std::string& path, const std::string& text) {
  return writeFileSafely(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string cp1251Cut(const std::string& utf8, size_t maxBytes) {
  std::string bytes = cp1251::fromUtf8(utf8);
  if (bytes.size() > maxBytes) bytes.resize(maxBytes);
  return bytes;
}
