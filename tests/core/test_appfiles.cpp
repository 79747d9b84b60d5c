// Where the program's files live: the portable and the installed layout,
// and seeding a user's folder from the read-only starter files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/appfiles.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A prefix as an installation lays it out: bin/ for the executables,
// share/korvid/ for the read-only files, home/ for the user's data folder.
struct Prefix {
  TempDir dir;
  fs::path bin = dir.path() / "bin";
  fs::path share = dir.path() / "share" / "korvid";
  fs::path user = dir.path() / "home" / ".local" / "share" / "Korvid";
  Prefix() { fs::create_directories(bin); }
};

TEST(ProgramFiles, ChoosesTheLayoutFromWhatIsThere) {
  struct Case {
    const char* name;
    std::vector<const char*> besideExecutable;  // files made in bin/
    std::vector<const char*> inShare;           // files made in share/korvid/
    bool userFolderKnown;
    const char* userFiles;     // "bin", "user"
    const char* demoFolder;    // "bin", "share", "user"
    const char* starterFiles;  // "", "bin", "share"
  };
  const Case cases[] = {
      {"build folder", {"DEMO/g16a.osd", "namelist.dat"}, {}, true, "bin", "bin", ""},
      {"portable copy without a catalogue", {"DEMO/g16a.osd"}, {"DEMO/g16a.osd"}, true, "bin", "bin", ""},
      {"portable copy with only a catalogue", {"namelist.dat"}, {}, true, "bin", "bin", ""},
      {"installed", {}, {"DEMO/g16a.osd", "namelist.dat"}, true, "user", "share", "share"},
      {"installed, no user folder known", {}, {"DEMO/g16a.osd", "namelist.dat"}, false, "bin", "share", ""},
      {"nothing anywhere", {}, {}, true, "user", "user", ""},
      {"nothing anywhere, no user folder known", {}, {}, false, "bin", "bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefix p;
    for (const char* f : c.besideExecutable) writeText(p.bin / f, "x");
    for (const char* f : c.inShare) writeText(p.share / f, "x");
    const auto folder = [&](const std::string& which) {
      return which == "bin" ? p.bin : which == "share" ? p.share : which == "user" ? p.user : fs::path();
    };
    const ProgramFiles files = chooseProgramFiles(p.bin, {p.share}, c.userFolderKnown ? p.user : fs::path());
    EXPECT_EQ(files.userFiles, folder(c.userFiles));
    EXPECT_EQ(files.demoFolder, folder(c.demoFolder) / "DEMO");
    EXPECT_EQ(files.starterFiles, folder(c.starterFiles));
  }
}

TEST(ProgramFiles, TheFirstSharedFolderHoldingFilesWins) {
  Prefix p;
  const fs::path empty = p.dir.path() / "local" / "share" / "korvid";
  fs::create_directories(empty);
  writeText(p.share / "DEMO" / "g16a.osd", "x");
  const ProgramFiles files = chooseProgramFiles(p.bin, {empty, p.share}, p.user);
  EXPECT_EQ(files.starterFiles, p.share);
  EXPECT_EQ(files.demoFolder, p.share / "DEMO");
}

// A portable copy the user cannot write to (a read-only medium) keeps its
// recordings in place and seeds the user's folder from itself. Root may
// write to any folder, so under root the decision is made in a child
// process that has become the user nobody.
TEST(ProgramFiles, AReadOnlyPortableCopySeedsTheUserFolder) {
  Prefix p;
  writeText(p.bin / "DEMO" / "g16a.osd", "x");
  writeText(p.bin / "namelist.dat", "names");
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(p.dir.path(), readOnly | fs::perms::owner_write);
  fs::permissions(p.bin, readOnly);
  const auto decide = [&] {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::exit(2);
    const ProgramFiles files = chooseProgramFiles(p.bin, {p.share}, p.user);
    std::fprintf(stderr, "user files %s, recordings %s, starter files %s\n", files.userFiles.c_str(),
                 files.demoFolder.c_str(), files.starterFiles.c_str());
    std::exit(files.userFiles == p.user && files.demoFolder == p.bin / "DEMO" && files.starterFiles == p.bin ? 0 : 1);
  };
  EXPECT_EXIT(decide(), testing::ExitedWithCode(0), "");
  fs::permissions(p.bin, fs::perms::owner_write, fs::perm_options::add);
}

TEST(ProgramFiles, SharedFolderIsBesideTheBinFolder) {
  EXPECT_EQ(sharedDataFolders("/usr/bin"), std::vector<fs::path>{"/usr/share/korvid"});
  EXPECT_EQ(sharedDataFolders("/opt/korvid/bin"), std::vector<fs::path>{"/opt/korvid/share/korvid"});
}

TEST(ProgramFiles, WithoutAStartTheFilesAreBesideTheExecutable) {
  EXPECT_EQ(programFiles().userFiles, fs::path(executableFolder()));
  EXPECT_EQ(fs::path(programFile("namelist.dat")), fs::path(executableFolder()) / "namelist.dat");
  EXPECT_EQ(fs::path(configFolder()).filename(), "CONFIG");
}

TEST(SeedUserFiles, CopiesTheStarterFilesIntoANewFolder) {
  Prefix p;
  writeText(p.share / "namelist.dat", "starter names");
  writeText(p.share / "CONFIG" / "cfgbase.dat", "starter base");
  writeText(p.share / "DEMO" / "g16a.osd", "recording");
  fs::permissions(p.share / "namelist.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ProgramFiles files = chooseProgramFiles(p.bin, {p.share}, p.user);
  ASSERT_EQ(seedUserFiles(files), "");
  EXPECT_EQ(readText(p.user / "namelist.dat"), "starter names");
  EXPECT_EQ(readText(p.user / "CONFIG" / "cfgbase.dat"), "starter base");
  // The recordings are read where they are installed, never copied.
  EXPECT_FALSE(fs::exists(p.user / "DEMO"));
  // Copies are the user's to change, whatever the installed files allow.
  EXPECT_TRUE((fs::status(p.user / "namelist.dat").permissions() & fs::perms::owner_write) != fs::perms::none);
  for (const auto& entry : fs::recursive_directory_iterator(p.user))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST(SeedUserFiles, NeverReplacesWhatTheUserHas) {
  Prefix p;
  writeText(p.share / "namelist.dat", "starter names");
  writeText(p.share / "CONFIG" / "cfgbase.dat", "starter base");
  writeText(p.share / "CONFIG" / "added later.cfg", "new starter");
  writeText(p.user / "namelist.dat", "my names");
  writeText(p.user / "CONFIG" / "cfgbase.dat", "my base");
  writeText(p.user / "CONFIG" / "mine.cfg", "my set-up");
  const ProgramFiles files = chooseProgramFiles(p.bin, {p.share}, p.user);
  ASSERT_EQ(seedUserFiles(files), "");
  ASSERT_EQ(seedUserFiles(files), "");  // every start seeds again: nothing changes
  EXPECT_EQ(readText(p.user / "namelist.dat"), "my names");
  EXPECT_EQ(readText(p.user / "CONFIG" / "cfgbase.dat"), "my base");
  EXPECT_EQ(readText(p.user / "CONFIG" / "mine.cfg"), "my set-up");
  EXPECT_EQ(readText(p.user / "CONFIG" / "added later.cfg"), "new starter");
}

TEST(SeedUserFiles, AFolderThatCannotBeMadeIsReported) {
  Prefix p;
  writeText(p.share / "namelist.dat", "starter names");
  writeText(p.dir.path() / "home", "a file where the home folder should be");
  const ProgramFiles files = chooseProgramFiles(p.bin, {p.share}, p.user);
  const std::string problem = seedUserFiles(files);
  EXPECT_NE(problem.find(p.user.string()), std::string::npos) << problem;
}

TEST(SeedUserFiles, PortableLayoutTouchesNothing) {
  Prefix p;
  writeText(p.bin / "DEMO" / "g16a.osd", "x");
  const ProgramFiles files = chooseProgramFiles(p.bin, {p.share}, p.user);
  ASSERT_EQ(seedUserFiles(files), "");
  EXPECT_FALSE(fs::exists(p.user));
  EXPECT_FALSE(fs::exists(p.bin / "namelist.dat"));
}

}  // namespace
