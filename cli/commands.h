// The commands of korvid-cli. Each command lives in its own file and registers
// itself with a static CliCommandRegistration.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

struct CliCommand {
  const char* name;
  const char* summary;  // one line for the command list
  const char* help;     // full usage text for `korvid-cli NAME --help`
  int (*run)(const std::vector<std::string>& args);
};

// A failure reported as "korvid-cli: FILE: reason" with exit code 1.
class CliError : public std::runtime_error {
 public:
  CliError(std::string file, const std::string& reason)
      : std::runtime_error(reason), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

std::vector<CliCommand>& cliCommands();

// A note for the user about a file that did not stop the command (a recording
// cut short, a damaged block shown as a flat line). Notes are printed as
// "korvid-cli: FILE: text" once the command has succeeded; a failing command
// prints only its one error line.
void cliNote(const std::string& file, const std::string& text);
std::vector<std::string>& cliNotes();  // the printed lines, in order

struct CliCommandRegistration {
  explicit CliCommandRegistration(CliCommand command) { cliCommands().push_back(command); }
};

// Splits a command's arguments into positional ones, options with a value
// ("--from 10") and flags ("--filter"). Unknown options are refused: a typo
// must not pass silently. Errors are CliError with the given context.
class CliArgs {
 public:
  CliArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
          const std::vector<std::string>& flags, std::string context);
  const std::vector<std::string>& positional() const { return positional_; }
  bool has(const std::string& name) const;
  std::string value(const std::string& name, const std::string& fallback = "") const;
  // Every value of an option that may be given more than once, in order.
  std::vector<std::string> values(const std::string& name) const;
  long long integer(const std::string& name, long long fallback) const;
  double number(const std::string& name, double fallback) const;
  // Throws unless exactly `count` positional arguments were given.
  void expectPositional(size_t count, const char* usage) const;

 private:
  std::string context_;
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;  // name, value ("" for flags)
};
