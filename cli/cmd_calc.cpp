// korvid-cli calc FORMULA: the calculator's expression parser.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "cli/commands.h"
#include "tools/Parser.h"

namespace {

const char* const kUsage = "korvid-cli calc \"FORMULA\" [--var NAME=VALUE ...]";

// Splits at the first '=', so the value may itself hold '=' ("a=b=c" gives name a and text "b=c").
// A value in single quotes becomes a text without its quotes ("'abc'" gives abc, and "''" gives an
// empty text). Any other value must parse completely as a finite number. The name is written to
// the out parameter before the value is checked, so the error message can name it.
ParserValue variableValue(const std::string& definition, std::string& name) {
  const size_t eq = definition.find('=');
  if (eq == std::string::npos || eq == 0) throw CliError("calc", "--var needs NAME=VALUE, not '" + definition + "'");
  name = definition.substr(0, eq);
  const std::string text = definition.substr(eq + 1);
  ParserValue value;
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    value.isString = true;
    value.text = text.substr(1, text.size() - 2);
    return value;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars refuses a leading '+' and spaces, so "+2" fails while "-2" passes. It parses "inf"
  // and "nan", but isfinite then rejects them.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
    throw CliError("calc", "--var " + name + " needs a number or a 'text', not '" + text + "'");
  value.number = number;
  return value;
}

int runCalc(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--var"}, {}, "calc");
  parsed.expectPositional(1, kUsage);
  std::map<std::string, ParserValue> variables;
  for (const std::string& definition : parsed.values("--var")) {
    std::string name;
    const ParserValue value = variableValue(definition, name);
    // A name given twice keeps its last definition.
    variables[name] = value;
  }
  TMathParser parser;
  parser.ParseString = parsed.positional()[0];
  // The parser calls this for each name it looks up. An unknown name returns without setting
  // found. For a known name, both the number and the text are copied whatever its kind.
  parser.OnGetVar = [&](TMathParser*, const std::string& name, TokenKind& kind, long double& value, std::string& text,
                        bool& found) {
    const auto it = variables.find(name);
    if (it == variables.end()) return;
    found = true;
    kind = it->second.isString ? tkString : tkValue;
    value = it->second.number;
    text = it->second.text;
  };
  // A failed parse prints one "error" line and exits with 1. Otherwise exactly one "string" or
  // "value" line is printed and the exit code is 0.
  if (!parser.parse()) {
    std::printf("error %s\n", parser.ErrorText.c_str());
    return 1;
  }
  if (parser.resultIsString)
    std::printf("string %s\n", parser.parseText.c_str());
  else
    std::printf("value %.17Lg\n", parser.parseValue);
  return 0;
}

CliCommandRegistration reg{
    {"calc", "evaluate a formula with the calculator's parser",
     "Usage: korvid-cli calc \"FORMULA\" [--var NAME=VALUE ...]\n\n"
     "Evaluates FORMULA as the calculator window does (numbers, + - * / ^,\n"
     "parentheses, ABS ATAN COS EXP LN ROUND SIN SQRT SQR TRUNC, the text functions\n"
     "STR DATETIMETOSTR DECMONTH SPELLDIGIT, texts in single quotes) and prints\n"
     "one line:\n\n"
     "  value V      a number, up to 17 significant digits\n"
     "  string S     a text\n"
     "  error WHY    the formula could not be evaluated (exit code 1)\n\n"
     "Each --var gives a variable: a number (--var x=2.5) or a text in single\n"
     "quotes (--var \"name='abc'\").\n",
     &runCalc}};

}  // namespace
