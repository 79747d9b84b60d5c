// Helpers shared by the commands that open recordings.
#pragma once
#include <string>
#include <utility>

#include "cli/commands.h"
#include "recording/lh5.h"
#include "recording/recerror.h"
#include "view/oscmodel.h"

// Runs a write of the recording `path` to `out`: a fault of the recording
// names `path`, a fault of the file being written names `out`.
template <typename Action>
void reportingWriteErrorsOf(const std::string& path, const std::string& out, Action&& action) {
  try {
    action();
  } catch (const SourceRecordingError& e) {
    throw CliError(path, e.what());
  } catch (const RecordingError& e) {
    throw CliError(out, e.what());
  } catch (const ECorruptFile& e) {
    throw CliError(path, e.what());
  }
}

// Runs `action`; errors of the recording core become CliError(path, reason).
template <typename Action>
void reportingErrorsOf(const std::string& path, Action&& action) {
  reportingWriteErrorsOf(path, path, std::forward<Action>(action));
}

// Reads a recording into the model. The model's messages (a recording cut
// short, damaged blocks) become notes on stderr; the command carries on as
// the program would.
inline void openForCli(OscModel& model, const std::string& path, int mode) {
  model.onmessage = [path](const std::string& text) { cliNote(path, text); };
  reportingErrorsOf(path, [&] { model.readRecording(path, mode); });
}
