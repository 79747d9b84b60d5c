// Runs korvid-cli (the build's own) from a test: its exit code, stdout and
// stderr.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

struct CliRun {
  int exitCode;
  std::string out;
  std::string err;
};

// stderr goes through a file in `dir`.
inline CliRun runCli(const TempDir& dir, const std::string& args) {
  const std::string errPath = dir.file("stderr.txt");
  const std::string command = std::string(KORVID_CLI) + " " + args + " 2>" + errPath;
  CliRun run{};
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<uint8_t> err = readBytes(errPath);
  run.err.assign(err.begin(), err.end());
  return run;
}
