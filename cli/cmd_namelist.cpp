// korvid-cli namelist-init OUT
#include <cstdio>

#include "app/namelist.h"
#include "cli/commands.h"

namespace {

int runNamelistInit(const std::vector<std::string>& args) {
  CliArgs parsed(args, {}, {}, "namelist-init");
  parsed.expectPositional(1, "korvid-cli namelist-init OUT");
  const std::string& path = parsed.positional()[0];
  try {
    if (!initNameListFile(path)) std::fprintf(stderr, "korvid-cli: %s: already there, left as it is\n", path.c_str());
  } catch (const NameListError& e) {
    throw CliError(path, e.what());
  }
  return 0;
}

CliCommandRegistration reg{{"namelist-init", "write the starter names catalogue unless OUT exists",
                            "Usage: korvid-cli namelist-init OUT\n\n"
                            "Writes the starter channel names catalogue (ignition, injection, engine\n"
                            "position and sensor entries) to OUT in the layout of \"namelist.dat\".\n"
                            "An existing OUT is never replaced: the command then writes nothing and\n"
                            "still succeeds, so a build can run it every time.\n",
                            &runNamelistInit}};

}  // namespace
