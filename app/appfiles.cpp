#include "app/appfiles.h"

#include <unistd.h>

#include <climits>
#include <mutex>
#include <optional>
#include <system_error>

#include "app/namelist.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoFolderName = "DEMO";
constexpr const char* kConfigFolderName = "CONFIG";

bool present(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// DEMO/ alone counts: a portable copy may come without a catalogue yet.
bool holdsProgramFiles(const fs::path& folder) {
  if (present(folder / kDemoFolderName)) return true;
  for (const std::string& name : starterFileNames())
    if (present(folder / name)) return true;
  return false;
}

bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::string failure(const char* what, const fs::path& path, const std::error_code& error) {
  return std::string(what) + " " + path.string() + ": " + error.message();
}

// Copies `from` to `to` unless `to` exists; folders entry by entry, so a
// starter file added to a folder later still reaches a user who has the
// folder already.
std::string copyMissing(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (fs::is_directory(from, error)) {
    if (!fs::is_directory(to, error) && !fs::create_directory(to, error) && error)
      return failure("Не удалось создать папку", to, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
      const std::string problem = copyMissing(entry.path(), to / entry.path().filename());
      if (!problem.empty()) return problem;
    }
    return error ? failure("Не удалось прочитать папку", from, error) : "";
  }
  if (present(to)) return "";
  fs::path part = to;
  part += ".part";
  std::error_code ignored;
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, error) || error) {
    fs::remove(part, ignored);
    return failure("Не удалось скопировать", from, error);
  }
  // The copy keeps the installed file's mode, which may be read-only.
  fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
  fs::rename(part, to, error);
  if (error) {
    fs::remove(part, ignored);
    return failure("Не удалось записать", to, error);
  }
  return "";
}

std::mutex& choiceLock() {
  static std::mutex lock;
  return lock;
}

std::optional<ProgramFiles>& choice() {
  static std::optional<ProgramFiles> files;
  return files;
}

}  // namespace

const std::vector<std::string>& starterFileNames() {
  static const std::vector<std::string> names = {kNameListFileName, kConfigFolderName};
  return names;
}

ProgramFiles chooseProgramFiles(const fs::path& executableFolder, const std::vector<fs::path>& sharedFolders,
                                const fs::path& userDataFolder) {
  const bool besideHolds = holdsProgramFiles(executableFolder);
  if (besideHolds && writable(executableFolder)) return {executableFolder, executableFolder / kDemoFolderName, {}};

  fs::path readOnly = besideHolds ? executableFolder : fs::path();
  for (const fs::path& folder : sharedFolders)
    if (readOnly.empty() && holdsProgramFiles(folder)) readOnly = folder;

  if (userDataFolder.empty()) {
    const fs::path demoFrom = readOnly.empty() ? executableFolder : readOnly;
    return {executableFolder, demoFrom / kDemoFolderName, {}};
  }
  if (readOnly.empty()) return {userDataFolder, userDataFolder / kDemoFolderName, {}};
  return {userDataFolder, readOnly / kDemoFolderName, readOnly};
}

// KORVID_DATA_FROM_BIN comes from the build, which installs the files there.
std::vector<fs::path> sharedDataFolders(const fs::path& executableFolder) {
  return {(executableFolder / KORVID_DATA_FROM_BIN).lexically_normal()};
}

std::string seedUserFiles(const ProgramFiles& files) {
  if (files.starterFiles.empty()) return "";
  std::error_code error;
  fs::create_directories(files.userFiles, error);
  if (error) return failure("Не удалось создать папку", files.userFiles, error);
  for (const std::string& name : starterFileNames()) {
    if (!present(files.starterFiles / name)) continue;
    const std::string problem = copyMissing(files.starterFiles / name, files.userFiles / name);
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  return fs::path(path).parent_path().string();
}

std::string startProgramFiles(const std::string& userDataFolder) {
  const fs::path executable = executableFolder();
  const ProgramFiles files = chooseProgramFiles(executable, sharedDataFolders(executable), userDataFolder);
  {
    std::lock_guard<std::mutex> hold(choiceLock());
    choice() = files;
  }
  return seedUserFiles(files);
}

const ProgramFiles& programFiles() {
  std::lock_guard<std::mutex> hold(choiceLock());
  if (!choice()) {
    const fs::path executable = executableFolder();
    choice() = chooseProgramFiles(executable, sharedDataFolders(executable), {});
  }
  return *choice();
}

void setProgramFiles(const ProgramFiles& files) {
  std::lock_guard<std::mutex> hold(choiceLock());
  choice() = files;
}

std::string programFile(const std::string& name) { return (programFiles().userFiles / name).string(); }

std::string configFolder() { return programFile(kConfigFolderName); }

std::string calibrationFolder() { return programFiles().userFiles.string(); }

std::string demoFolder() { return programFiles().demoFolder.string(); }

std::string demoFile(const std::string& name) { return (programFiles().demoFolder / name).string(); }
