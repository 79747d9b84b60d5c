/*
 * Keeps the process-wide list of commands and the list of notes, and splits one command's words
 * into positional arguments and known "--" options. CliArgs sorts every word once, in its
 * constructor; the readers then search that stored list. A repeated option keeps each occurrence
 * in order, so value returns the last one and values returns all of them. Unknown options, missing
 * values and badly formed numbers all raise CliError carrying the context given to the
 * constructor.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "cli/commands.h"

std::vector<CliCommand>& cliCommands() {
  // A function-local static is built on its first call, so the list is ready for whichever caller
  // reaches it first, even during static initialisation.
  static std::vector<CliCommand> commands;
  return commands;
}

std::vector<std::string>& cliNotes() {
  static std::vector<std::string> notes;
  return notes;
}

void cliNote(const std::string& file, const std::string& text) {
  // Each note carries the program prefix and the file it concerns: file "a.osd" and text "x" give
  // "korvid-cli: a.osd: x".
  cliNotes().push_back("korvid-cli: " + file + ": " + text);
}

CliArgs::CliArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                 const std::vector<std::string>& flags, std::string context)
    : context_(std::move(context)) {
  auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A word counts as positional unless it starts with "--", so "-x", "-" and an empty word are
    // positional too.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      positional_.push_back(arg);
    } else if (contains(valueOptions, arg)) {
      if (i + 1 >= args.size()) throw CliError(context_, "option " + arg + " needs a value");
      // The next word is taken as the value even if it starts with "--": "--var --x" stores "--x"
      // for --var.
      options_.emplace_back(arg, args[++i]);
    } else if (contains(flags, arg)) {
      options_.emplace_back(arg, "");
    } else {
      throw CliError(context_, "unknown option " + arg);
    }
  }
}

bool CliArgs::has(const std::string& name) const {
  return std::any_of(options_.begin(), options_.end(), [&](const auto& o) { return o.first == name; });
}

std::string CliArgs::value(const std::string& name, const std::string& fallback) const {
  // The last occurrence wins: "--n 1 --n 2" gives "2". The fallback is returned only when the
  // option never appears.
  std::string result = fallback;
  for (const auto& [key, value] : options_)
    if (key == name) result = value;
  return result;
}

std::vector<std::string> CliArgs::values(const std::string& name) const {
  std::vector<std::string> all;
  for (const auto& [key, value] : options_)
    if (key == name) all.push_back(value);
  return all;
}

long long CliArgs::integer(const std::string& name, long long fallback) const {
  if (!has(name)) return fallback;
  const std::string text = value(name);
  // errno is cleared first so that an ERANGE left over from an earlier call is not read as an
  // overflow of this value.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // Rejects an empty value, trailing text such as "12x", and values outside long long. strtoll
  // still accepts leading spaces and a sign.
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw CliError(context_, "option " + name + " needs a whole number, not '" + text + "'");
  return v;
}

double CliArgs::number(const std::string& name, double fallback) const {
  if (!has(name)) return fallback;
  const std::string text = value(name);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole text must be consumed by strtod, so "2.5" passes and "2.5s" throws; forms that
  // strtod itself takes, such as "inf", are accepted.
  if (text.empty() || *end != '\0')
    throw CliError(context_, "option " + name + " needs a number, not '" + text + "'");
  return v;
}

void CliArgs::expectPositional(size_t count, const char* usage) const {
  if (positional_.size() != count) throw CliError(context_, std::string("usage: ") + usage);
}
