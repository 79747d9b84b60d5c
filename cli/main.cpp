// korvid-cli: the command-line tool for recordings.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

void printUsage(std::FILE* to) {
  std::fprintf(to,
               "Usage: korvid-cli COMMAND [ARGS...]\n"
               "       korvid-cli COMMAND --help\n\nCommands:\n");
  for (const auto& command : cliCommands())
    std::fprintf(to, "  %-14s %s\n", command.name, command.summary);
}

bool wantsHelp(const std::vector<std::string>& args) {
  for (const auto& arg : args)
    if (arg == "--help" || arg == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    printUsage(args.empty() ? stderr : stdout);
    return args.empty() ? 1 : 0;
  }
  const std::string name = args[0];
  args.erase(args.begin());
  for (const auto& command : cliCommands()) {
    if (name != command.name) continue;
    if (wantsHelp(args)) {
      std::fputs(command.help, stdout);
      return 0;
    }
    try {
      const int exitCode = command.run(args);
      for (const auto& note : cliNotes()) std::fprintf(stderr, "%s\n", note.c_str());
      return exitCode;
    } catch (const CliError& e) {
      std::fprintf(stderr, "korvid-cli: %s: %s\n", e.file().c_str(), e.what());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvid-cli: %s: %s\n", name.c_str(), e.what());
    }
    return 1;
  }
  std::fprintf(stderr, "korvid-cli: %s: unknown command (korvid-cli --help lists them)\n", name.c_str());
  return 1;
}
