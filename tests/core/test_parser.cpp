/*
 * Exercises TMathParser and the calc command-line tool. Each parse sets ParseString, optionally
 * installs an OnGetVar callback that supplies variable values, calls parse(), then reads the
 * value, text, string flag and error code. The anonymous-namespace helper wraps that sequence
 * around a fresh parser, so most tests share one setup and no state carries between formulas.
 * Other tests reuse one parser to check that flags reset, that variables are looked up in order,
 * and that functions registered through addFunction are called; the last test runs the CLI in a
 * temporary directory and compares its exit code and output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "tests/support/clirun.h"
#include "tools/Parser.h"

namespace {

// Copies the results the tests compare out of the parser, so the parser can be destroyed inside
// parse().
struct Outcome {
  bool ok;
  long double value;
  std::string text;
  bool isString;
  ParseErrorCode code;
};

// Builds a new parser per call; a name missing from vars returns without setting found, which the
// parser reports as kSyntaxError (see nosuchname+1 below).
Outcome parse(const std::string& formula, const std::map<std::string, ParserValue>& vars = {}) {
  TMathParser parser;
  parser.ParseString = formula;
  // Captures vars by reference; the callback runs only inside parser.parse() below, while vars is
  // still alive. A numeric entry leaves kind as the parser passed it, and only a string entry
  // switches it to tkString.
  parser.OnGetVar = [&](TMathParser*, const std::string& name, TokenKind& kind, long double& value,
                        std::string& text, bool& found) {
    const auto it = vars.find(name);
    if (it == vars.end()) return;
    found = true;
    if (it->second.isString) {
      kind = tkString;
      text = it->second.text;
    } else {
      value = it->second.number;
    }
  };
  const bool ok = parser.parse();
  return {ok, parser.parseValue, parser.parseText, parser.resultIsString, parser.errorCode};
}

}  // namespace

// Formulas against the same arithmetic written in C++.
TEST(MathParser, AgreesWithOrdinaryArithmetic) {
  // x and y feed both the variable map and the C++ expected values, so changing them changes both
  // sides of each comparison.
  const long double x = 2.5L, y = -4;
  const struct {
    const char* formula;
    long double expected;
  } cases[] = {
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"2^0.5", std::sqrt(2.0L)},
      {"2-3-4", (2 - 3) - 4},
      {"24/4/3", (24.0L / 4) / 3},
      {"2^3^2", 512},  // right to left
      {"-2^2", -4},    // the power binds tighter than the sign
      {"2^-1", 0.5},
      {"-(-3)", 3},
      {"2*-3", -6},
      {"2--3", 5},
      {"1+2*3-4/5", 1 + 2 * 3 - 4.0L / 5},
      {"((((1+2))))*3", 9},
      {"  7 *  ( 1 + 1 ) ", 14},
      {".5", 0.5},
      {"5.", 5},
      {"1E+3", 1000},
      {"1e3", 1000},
      {"2.5E-2", 0.025L},
      {"1E1234/1E1233", 10},
      {"x*y+x", x * y + x},
      {"x^2", x * x},
      {"ABS(y)", 4},
      {"sqrt(16)+Sqr(3)", 13},
      {"ATAN(1)*4", std::atan(1.0L) * 4},
      {"COS(0)+SIN(0)", 1},
      {"EXP(LN(5))", std::exp(std::log(5.0L))},
      {"ROUND(2.5)+ROUND(3.5)", 2 + 4},  // ties to even
      {"TRUNC(-2.7)", -2},
      {"SQRT(SQR(x))", x},
  };
  for (const auto& c : cases) {
    const Outcome o = parse(c.formula, {{"x", {false, x, ""}}, {"y", {false, y, ""}}});
    ASSERT_TRUE(o.ok) << c.formula << " code " << o.code;
    EXPECT_FALSE(o.isString) << c.formula;
    // The tolerance is relative with a floor of one: for 512 it is 5.12e-10, and for 0.025 it
    // stays 1e-12.
    EXPECT_NEAR(double(o.value), double(c.expected), 1e-12 * std::max(1.0, std::fabs(double(c.expected)))) << c.formula;
  }
}

TEST(MathParser, SetsItsErrorFlagsWhereTheRulesSay) {
  const struct {
    const char* formula;
    ParseErrorCode code;
  } cases[] = {
      {"(-2)^2", kMathError},    // a power needs a positive base
      {"0^2", kMathError},
      {"2^20000", kMathError},   // beyond exp's range
      {"1/0", kMathError},
      {"1/(2-2)", kMathError},
      {"LN(0)", kMathError},
      {"SQRT(-1)", kMathError},
      {"EXP(11357)", kMathError},
      {"SIN(1E19)", kMathError},
      {"ROUND(2E9)", kMathError},
      {"1E1000*1E4000", kMathError},  // an overflow is no number
      {"1E+12345", kSyntaxError},     // the fifth exponent digit starts another number
      {"1E", kNumberError},
      {"1E+", kNumberError},
      {"1E9999", kNumberError},       // beyond the extended range
      {".", kSyntaxError},
      {"1.2.3", kSyntaxError},
      {"2+", kSyntaxError},
      {"2 3", kSyntaxError},
      {"(2", kSyntaxError},
      {"2)", kSyntaxError},
      {"", kSyntaxError},
      {"2!", kSyntaxError},
      {"2,3", kSyntaxError},
      {"2#3", kSyntaxError},
      {"nosuchname+1", kSyntaxError},
      {"SQRT 4", kSyntaxError},
      {"'abc", kSyntaxError},
      {"'a'-'b'", kTypeError},
      {"'a'*2", kTypeError},
      {"'a'+2", kTypeError},
      {"-'a'", kTypeError},
      {"SQRT('4')", kTypeError},
      {"SPELLDIGIT(12)", kTypeError},
      // The state entry, fourteen parentheses, the value and a closing
      // parenthesis are seventeen entries: one more than the stack holds.
      {"((((((((((((((1))))))))))))))", kStackOverflow},
  };
  // No variables are passed, so every identifier that is not a function name is unknown.
  for (const auto& c : cases) {
    const Outcome o = parse(c.formula);
    EXPECT_FALSE(o.ok) << c.formula;
    EXPECT_EQ(o.code, c.code) << c.formula;
  }
  // Thirteen parentheses make sixteen entries, exactly the stack capacity, so this is the boundary
  // just below the overflow case above.
  EXPECT_TRUE(parse("(((((((((((((1)))))))))))))").ok);
  // Four exponent digits still parse, unlike the five-digit 1E+12345.
  EXPECT_TRUE(parse("1E+1234").ok);
}

// Any text at all: the parser answers with a value or an error flag, and
// never with a broken table (which would throw) or an invalid number.
TEST(MathParser, AnyTextGivesAValueOrAnErrorFlag) {
  // The pieces are joined with no separators, so neighbours can fuse into new tokens, for example
  // "sqrtx" followed by "1", or "1" followed by "E" and "+".
  const char* const pieces[] = {"1", "2.5", ".5", "1E+3", "1E+12345", "+", "-", "*", "/", "^", "(", ")", "!",
                                ",", "'a'", "'", "x", "[x]", "SQRT", "STR", "SPELLDIGIT", "#", " ", "ROUND",
                                "0", "E", "'12'", "LN", "DECMONTH", "sqrtx"};
  // A fixed seed makes every run generate the same 20000 formulas, so a failure repeats.
  std::mt19937 random(3);
  int valid = 0, invalid = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string formula;
    // k ranges from 0 to 11; k = 0 gives the empty formula, which must fail as a syntax error.
    for (int k = int(random() % 12); k > 0; --k) formula += pieces[random() % std::size(pieces)];
    TMathParser parser;
    parser.ParseString = formula;
    parser.OnGetVar = [](TMathParser*, const std::string& name, TokenKind&, long double& value, std::string&,
                         bool& found) {
      // Only x is known; value is written even when found is false.
      found = name == "x";
      value = 2;
    };
    bool ok = false;
    ASSERT_NO_THROW(ok = parser.parse()) << formula;
    // The return value and the ParseError flag must always agree.
    EXPECT_EQ(ok, !parser.ParseError) << formula;
    if (ok && !parser.resultIsString) {
      EXPECT_TRUE(std::isfinite(parser.parseValue)) << formula;
    }
    ok ? ++valid : ++invalid;
  }
  // These lower bounds show the random formulas reached both the success and the failure paths.
  EXPECT_GT(valid, 300);  // the comparison saw both kinds
  EXPECT_GT(invalid, 1000);
}

// One parser is reused across three parses to show that a later parse clears the flags left by an
// earlier one and that the error event fires only on failure.
TEST(MathParser, FlagsAndEventsReportTheFault) {
  TMathParser parser;
  int reported = -1;
  parser.OnParseError = [&](TMathParser*, int code) { reported = code; };
  parser.ParseString = "SQRT('x')";
  EXPECT_FALSE(parser.parse());
  EXPECT_TRUE(parser.ParseError);
  EXPECT_TRUE(parser.typeError);
  EXPECT_EQ(reported, kTypeError);
  // Sixteen parentheses, more than the fourteen that already overflow.
  parser.ParseString = "((((((((((((((((1))))))))))))))))";
  EXPECT_FALSE(parser.parse());
  EXPECT_TRUE(parser.stackOverflow);
  EXPECT_FALSE(parser.typeError);  // every parse starts clean
  parser.ParseString = "1+1";
  reported = -1;
  EXPECT_TRUE(parser.parse());
  EXPECT_FALSE(parser.ParseError);
  // reported staying at -1 shows OnParseError was not called for a successful parse.
  EXPECT_EQ(reported, -1);
  EXPECT_EQ(double(parser.parseValue), 2);
}

TEST(MathParser, TextsVariablesAndTextFunctions) {
  Outcome o = parse("'abc'+name+'!'", {{"name", {true, 0, "xyz"}}});
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(o.isString);
  EXPECT_EQ(o.text, "abcxyz!");

  // The brackets are stripped before the lookup: the map key is the bare name, and 12.5 * 60 gives
  // 750.
  o = parse("[ch1Freq]*60", {{"ch1Freq", {false, 12.5, ""}}});
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(double(o.value), 750);

  const struct {
    const char* formula;
    const char* text;
  } texts[] = {
      {"STR(1/4)", "0.25"},
      {"STR(1E15)", "1E15"},
      {"STR(2/3)", "0.666666666666667"},
      {"DATETIMETOSTR(0)", "30.12.1899"},
      {"DATETIMETOSTR(36526.75)", "01.01.2000 18:00:00"},
      {"DATETIMETOSTR(-1.25)", "29.12.1899 6:00:00"},
      {"DECMONTH(36616)", "29.02.2000"},  // 31.03.2000: February has no 31st
      {"DECMONTH(36526)", "01.12.1999"},
      {"SPELLDIGIT('0')", "ноль"},
      {"SPELLDIGIT('21')", "двадцать один"},
      {"SPELLDIGIT('2012')", "две тысячи двенадцать"},
      {"SPELLDIGIT('1000001')", "один миллион один"},
      {"SPELLDIGIT('115')", "сто пятнадцать"},
  };
  for (const auto& t : texts) {
    o = parse(t.formula);
    ASSERT_TRUE(o.ok) << t.formula;
    EXPECT_TRUE(o.isString) << t.formula;
    EXPECT_EQ(o.text, t.text) << t.formula;
  }
  // A non-digit inside the SPELLDIGIT text is a math error, whereas a numeric argument is a type
  // error.
  EXPECT_EQ(parse("SPELLDIGIT('12a')").code, kMathError);
  EXPECT_EQ(parse("DATETIMETOSTR(1E7)").code, kMathError);
}

// Every lookup returns 3, so a+b*a = 3+3*3 = 12; "a" appears twice in the log, so the parser asks
// again for each occurrence.
TEST(MathParser, VariablesAreAskedOnceEachInOrder) {
  TMathParser parser;
  std::vector<std::string> asked;
  parser.OnGetVar = [&](TMathParser*, const std::string& name, TokenKind&, long double& value, std::string&,
                        bool& found) {
    asked.push_back(name);
    value = 3;
    found = true;
  };
  parser.ParseString = "a+b*a";
  ASSERT_TRUE(parser.parse());
  EXPECT_EQ(double(parser.parseValue), 12);
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "a"}));
  // Function names are whole words, case-insensitive; a longer word is a
  // variable.
  asked.clear();
  // sqrtx is asked for as a variable, while abs is recognised as a function and never reaches the
  // callback.
  parser.ParseString = "sqrtx+abs(-1)";
  ASSERT_TRUE(parser.parse());
  EXPECT_EQ(asked, (std::vector<std::string>{"sqrtx"}));
}

TEST(MathParser, KnownIdentifiersCallTheirHandlers) {
  TMathParser parser;
  // Registered in lower case and called as TWICE, which shows lookup ignores case; 4*2+1 gives 9.
  parser.addFunction("twice", [](ParserValue& v) {
    // Returning false for a string argument makes the whole parse fail.
    if (v.isString) return false;
    v.number *= 2;
    return true;
  });
  parser.ParseString = "TWICE(4)+1";
  ASSERT_TRUE(parser.parse());
  EXPECT_EQ(double(parser.parseValue), 9);
  parser.ParseString = "twice('a')";
  EXPECT_FALSE(parser.parse());
}

TEST(CalcCli, PrintsValueStringOrError) {
  TempDir dir;
  const struct {
    std::string args;
    int exitCode;
    std::string out;
  } cases[] = {
      {"calc '2+3*4'", 0, "value 14\n"},
      {"calc '(2+3)*4'", 0, "value 20\n"},
      {"calc '2^0.5'", 0, "value 1.414213562373095\n"},
      {"calc '1/3'", 0, "value 0.33333333333333333\n"},
      {"calc '.5+1E+3'", 0, "value 1000.5\n"},
      {"calc 'x*y' --var x=1.5 --var y=-4", 0, "value -6\n"},
      {"calc \"a+' '+b\" --var \"a='ab'\" --var \"b='cd'\"", 0, "string ab cd\n"},
      {"calc '(-2)^2'", 1, "error power out of range\n"},
      {"calc '1/0'", 1, "error division by zero\n"},
      {"calc 'z+1'", 1, "error unknown name z\n"},
      {"calc '2+'", 1, "error unexpected end of the formula\n"},
  };
  // stdout must match exactly, and stderr is printed only when the exit code differs.
  for (const auto& c : cases) {
    const CliRun run = runCli(dir, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args;
  }
  // A --var value that is neither a number nor quoted text is rejected with exit code 1 and a
  // message on stderr.
  const CliRun bad = runCli(dir, "calc 'x' --var x=abc");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("--var x needs a number"), std::string::npos) << bad.err;
}
