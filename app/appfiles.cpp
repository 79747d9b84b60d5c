#include "app/appfiles.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  return std::filesystem::path(path).parent_path().string();
}

std::string besideExecutable(const std::string& relative) {
  return (std::filesystem::path(programFolder()) / relative).string();
}
