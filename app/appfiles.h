// Where the program's own files live. Every path to them is built here.
//
// Two layouts:
//
//   portable   the folder beside the executable holds the program's files
//              (DEMO/, namelist.dat, CONFIG/) and is writable: the build
//              folder, a copy on a stick. Everything is read and written
//              there.
//
//   installed  /usr/bin/korvid with its read-only files in
//              /usr/share/korvid/ (found as ../share/korvid from the
//              executable, so any prefix works). The recordings of DEMO/ are
//              read from there; the files a user changes (namelist.dat,
//              CONFIG/, tempfile.tmp, calibration exports) live in the
//              user's data folder, which gets the starter files copied in
//              the first time they are missing.
//
// A portable copy on a read-only medium works like an installed program
// whose read-only files sit beside the executable.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct ProgramFiles {
  // Where the files the user changes are read and written.
  std::filesystem::path userFiles;
  // The demonstration recordings.
  std::filesystem::path demoFolder;
  // The read-only folder whose starter files seed `userFiles`; empty when
  // `userFiles` is that folder itself (portable).
  std::filesystem::path starterFiles;
};

// The starter files a user's folder is seeded with (files or folders).
const std::vector<std::string>& starterFileNames();

// The decision alone, from the folders given; it only looks at what exists.
// `sharedFolders` are the candidate read-only folders of an installation, in
// order of preference; `userDataFolder` may be empty (no user folder known:
// tools and tests), which keeps every writable file beside the executable.
ProgramFiles chooseProgramFiles(const std::filesystem::path& executableFolder,
                                const std::vector<std::filesystem::path>& sharedFolders,
                                const std::filesystem::path& userDataFolder);

// The read-only folders an installation may use: <prefix>/share/korvid for an
// executable in <prefix>/bin.
std::vector<std::filesystem::path> sharedDataFolders(const std::filesystem::path& executableFolder);

// Creates `userFiles` and copies into it every starter file that is missing
// there; what is there is never replaced, and a copy is written under a
// temporary name and renamed, so a failure leaves no half file. Returns ""
// or the reason of the first failure.
std::string seedUserFiles(const ProgramFiles& files);

// The folder of the running executable (no trailing slash).
std::string executableFolder();

// The running program's choice. startProgramFiles decides it once at start,
// from the user's data folder, and seeds that folder (returns "" or why
// seeding failed). Without it (tools, tests) the files are beside the
// executable as in the portable layout.
std::string startProgramFiles(const std::string& userDataFolder);
const ProgramFiles& programFiles();
// Sets the choice outright: tests keep what they write in a folder of their own.
void setProgramFiles(const ProgramFiles& files);

// Paths for callers.
std::string programFile(const std::string& name);  // a file the user changes: "namelist.dat", "tempfile.tmp"
std::string configFolder();                        // "CONFIG": configuration files and the configuration base
std::string calibrationFolder();                   // default folder of calibration exports
std::string demoFolder();                          // "DEMO"
std::string demoFile(const std::string& name);     // a recording in "DEMO"
