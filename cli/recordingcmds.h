// Helpers shared by the commands that open recordings.
#pragma once
#include <string>

#include "cli/commands.h"
#include "recording/lh5.h"
#include "view/oscmodel.h"
#include "recording/recerror.h"

// Runs `action`; errors of the recording core become CliError(path, reason).
template <typename Action>
void reportingErrorsOf(const std::string& path, Action&& action) {
  try {
    action();
  } catch (const RecordingError& e) {
    throw CliError(path, e.what());
  } catch (const ECorruptFile& e) {
    throw CliError(path, e.what());
  }
}

// Reads a recording into the model. Messages about damaged blocks go to
// stderr; the command carries on as the program would.
inline void openForCli(OscModel& model, const std::string& path, int mode) {
  model.onmessage = [path](const std::string& text) {
    std::fprintf(stderr, "korvid-cli: %s: %s\n", path.c_str(), text.c_str());
  };
  reportingErrorsOf(path, [&] { model.ReadRecording(path, mode); });
}
