#include "recording/safefile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "recording/recerror.h"

SafeFileWriter::SafeFileWriter(std::string targetPath) : targetPath_(std::move(targetPath)) {
  // mkstemp in the target's folder, so the final rename stays on one file system.
  std::string pattern = targetPath_ + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) fail("не удалось создать файл");
  tempPath_ = name.data();
  file_ = fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    fail("не удалось создать файл");
  }
}

SafeFileWriter::~SafeFileWriter() {
  if (file_) {
    std::fclose(file_);
    std::remove(tempPath_.c_str());
  }
}

void SafeFileWriter::fail(const char* what) {
  int code = errno;
  std::string message = std::string(what) + ": " + std::strerror(code);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    std::remove(tempPath_.c_str());
  }
  throw RecordingError(message);
}

void SafeFileWriter::write(const void* data, size_t size) {
  if (!file_) throw RecordingError("файл уже закрыт");
  if (size && std::fwrite(data, 1, size, file_) != size) fail("ошибка записи");
  position_ += int64_t(size);
}

void SafeFileWriter::writeAt(int64_t position, const void* data, size_t size) {
  if (!file_) throw RecordingError("файл уже закрыт");
  if (fseeko(file_, position, SEEK_SET) != 0) fail("ошибка записи");
  if (size && std::fwrite(data, 1, size, file_) != size) fail("ошибка записи");
  if (fseeko(file_, position_, SEEK_SET) != 0) fail("ошибка записи");
}

void SafeFileWriter::commit() {
  if (!file_) throw RecordingError("файл уже закрыт");
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) fail("ошибка записи");
  // New files get the usual permissions, not mkstemp's owner-only ones.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fileno(file_), 0666 & ~mask);
  if (std::fclose(file_) != 0) {
    file_ = nullptr;
    std::remove(tempPath_.c_str());
    throw RecordingError(std::string("ошибка записи: ") + std::strerror(errno));
  }
  file_ = nullptr;
  if (std::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
    int code = errno;
    std::remove(tempPath_.c_str());
    throw RecordingError(std::string("не удалось заменить файл: ") + std::strerror(code));
  }
}
