// Where the program's own files live: beside the executable.
#pragma once
#include <string>

// The folder of the running program (no trailing slash).
std::string programFolder();
// A path beside the executable, e.g. besideExecutable("namelist.dat").
std::string besideExecutable(const std::string& relative);
