#include "tools/Parser.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// --- The grammar and its tables ---
//
//   rule  1  E -> E + T        rule  7  F -> - F
//   rule  2  E -> E - T        rule  8  F -> P ^ F
//   rule  3  E -> T            rule  9  F -> P
//   rule  4  T -> T * F        rule 10  P -> value
//   rule  5  T -> T / F        rule 11  P -> ( E )
//   rule  6  T -> F            rule 12  P -> function ( E )
//
// "+" and "-" group loosest, then "*" and "/", all from the left; "^" groups
// from the right (2^3^2 = 2^9) and binds tighter than a unary minus, so
// -2^2 = -(2^2) and 2^-1 = 0.5, as written arithmetic reads them.
//
// The states are the SLR(1) item sets of this grammar. An action is a shift
// to a state (> 0), a reduction by a rule (< 0), acceptance, or none (0):
// a syntax error.

enum Nonterminal { ntE, ntT, ntF, ntP, kNonterminals };

struct Rule {
  Nonterminal lhs;
  int length;
};
constexpr Rule kRules[] = {
    {ntE, 0},                                  // 0: unused
    {ntE, 3}, {ntE, 3}, {ntE, 1},              // 1..3
    {ntT, 3}, {ntT, 3}, {ntT, 1},              // 4..6
    {ntF, 2}, {ntF, 3}, {ntF, 1},              // 7..9
    {ntP, 1}, {ntP, 3}, {ntP, 4},              // 10..12
};
constexpr int kRuleCount = int(sizeof kRules / sizeof kRules[0]);

// Terminal columns of the action table; tokens 10, 11 and 13 have none.
enum Column { cPlus, cMinus, cTimes, cDivide, cPower, cOpen, cClose, cValue, cFunction, cEnd, kColumns };

int columnOf(TokenKind kind) {
  switch (kind) {
    case tkPlus: return cPlus;
    case tkMinus: return cMinus;
    case tkTimes: return cTimes;
    case tkDivide: return cDivide;
    case tkPower: return cPower;
    case tkOpenParen: return cOpen;
    case tkCloseParen: return cClose;
    case tkValue:
    case tkString: return cValue;
    case tkFunction: return cFunction;
    case tkEnd: return cEnd;
    default: return -1;
  }
}

constexpr int kAccept = 1000;
constexpr int kStates = 25;

// rows: states. Columns: + - * / ^ ( ) value function end.
constexpr int kAction[kStates][kColumns] = {
    /*  0 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /*  1 */ {9, 10, 0, 0, 0, 0, 0, 0, 0, kAccept},
    /*  2 */ {-3, -3, 11, 12, 0, 0, -3, 0, 0, -3},
    /*  3 */ {-6, -6, -6, -6, 0, 0, -6, 0, 0, -6},
    /*  4 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /*  5 */ {-9, -9, -9, -9, 14, 0, -9, 0, 0, -9},
    /*  6 */ {-10, -10, -10, -10, -10, 0, -10, 0, 0, -10},
    /*  7 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /*  8 */ {0, 0, 0, 0, 0, 16, 0, 0, 0, 0},
    /*  9 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /* 10 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /* 11 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /* 12 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /* 13 */ {-7, -7, -7, -7, 0, 0, -7, 0, 0, -7},
    /* 14 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /* 15 */ {9, 10, 0, 0, 0, 0, 22, 0, 0, 0},
    /* 16 */ {0, 4, 0, 0, 0, 7, 0, 6, 8, 0},
    /* 17 */ {-1, -1, 11, 12, 0, 0, -1, 0, 0, -1},
    /* 18 */ {-2, -2, 11, 12, 0, 0, -2, 0, 0, -2},
    /* 19 */ {-4, -4, -4, -4, 0, 0, -4, 0, 0, -4},
    /* 20 */ {-5, -5, -5, -5, 0, 0, -5, 0, 0, -5},
    /* 21 */ {-8, -8, -8, -8, 0, 0, -8, 0, 0, -8},
    /* 22 */ {-11, -11, -11, -11, -11, 0, -11, 0, 0, -11},
    /* 23 */ {9, 10, 0, 0, 0, 0, 24, 0, 0, 0},
    /* 24 */ {-12, -12, -12, -12, -12, 0, -12, 0, 0, -12},
};

// The state after reducing to a nonterminal; -1 where none can follow.
constexpr int kGoto[kStates][kNonterminals] = {
    /*  0 */ {1, 2, 3, 5},
    /*  1 */ {-1, -1, -1, -1},
    /*  2 */ {-1, -1, -1, -1},
    /*  3 */ {-1, -1, -1, -1},
    /*  4 */ {-1, -1, 13, 5},
    /*  5 */ {-1, -1, -1, -1},
    /*  6 */ {-1, -1, -1, -1},
    /*  7 */ {15, 2, 3, 5},
    /*  8 */ {-1, -1, -1, -1},
    /*  9 */ {-1, 17, 3, 5},
    /* 10 */ {-1, 18, 3, 5},
    /* 11 */ {-1, -1, 19, 5},
    /* 12 */ {-1, -1, 20, 5},
    /* 13 */ {-1, -1, -1, -1},
    /* 14 */ {-1, -1, 21, 5},
    /* 15 */ {-1, -1, -1, -1},
    /* 16 */ {23, 2, 3, 5},
    /* 17 */ {-1, -1, -1, -1},
    /* 18 */ {-1, -1, -1, -1},
    /* 19 */ {-1, -1, -1, -1},
    /* 20 */ {-1, -1, -1, -1},
    /* 21 */ {-1, -1, -1, -1},
    /* 22 */ {-1, -1, -1, -1},
    /* 23 */ {-1, -1, -1, -1},
    /* 24 */ {-1, -1, -1, -1},
};

// --- Functions ---

// Compared in this order; a name must match the whole word.
const char* const kFunctionNames[] = {"ABS", "ATAN", "COS",  "EXP", "LN",         "ROUND",         "SIN",
                                      "SQRT", "SQR", "TRUNC", "SPELLDIGIT", "DECMONTH", "DATETIMETOSTR", "STR"};
enum Function { fAbs, fAtan, fCos, fExp, fLn, fRound, fSin, fSqrt, fSqr, fTrunc, fSpellDigit, fDecMonth,
                fDateTimeToStr, fStr, kFunctionCount };

// Beyond these the results no longer fit an extended value (exp(11356) is
// near its largest), or the reduction of a sine's argument loses every digit.
constexpr long double kMaxExpArgument = 11356;
constexpr long double kMaxTrigArgument = 9e18L;
constexpr long double kMaxRoundArgument = 1e9L;

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isNameChar(unsigned char c) { return isLetter(c) || isDigit(c) || c == '_'; }

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Delphi's general format with 15 digits: "0.1", "1E15", "1.5E-5".
std::string generalText(long double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15Lg", v);
  std::string s = buffer;
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

// --- Calendar (days since 30.12.1899) ---

constexpr long double kMinDateTime = -693593;   // 01.01.0001
constexpr long double kMaxDateTime = 2958466;   // 01.01.10000
constexpr int64_t kDaysFrom0000To1899_12_30 = 693899;  // 01.03.0000 .. 30.12.1899

// Days since 01.03.0000 in the proleptic Gregorian calendar, and back
// (Howard Hinnant's civil calendar algorithms).
int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;  // days since 01.03.0000
}

void dateOfDays(int64_t days, int& y, int& m, int& d) {
  const int64_t z = days;  // days since 01.03.0000
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// The date part of a date-time number counts whole days toward zero; the
// time of day is the fraction's magnitude (-1.25 is 29.12.1899 6:00).
bool splitDateTime(long double v, int& y, int& m, int& d, long double& dayFraction) {
  if (!std::isfinite(v) || v < kMinDateTime || v >= kMaxDateTime) return false;
  const long double whole = std::trunc(v);
  dayFraction = std::fabs(v - whole);
  dateOfDays(int64_t(whole) + kDaysFrom0000To1899_12_30, y, m, d);
  return true;
}

// --- Numbers in words ---

const char* const kOnes[] = {"", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char* const kOnesFeminine[] = {"", "одна", "две"};
const char* const kTeens[] = {"десять",      "одиннадцать", "двенадцать",   "тринадцать",  "четырнадцать",
                              "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
const char* const kTens[] = {"", "", "двадцать", "тридцать", "сорок", "пятьдесят", "шестьдесят", "семьдесят",
                             "восемьдесят", "девяносто"};
const char* const kHundreds[] = {"", "сто", "двести", "триста", "четыреста", "пятьсот", "шестьсот", "семьсот",
                                 "восемьсот", "девятьсот"};
struct Scale {
  const char* one;
  const char* few;
  const char* many;
  bool feminine;
};
const Scale kScales[] = {{"", "", "", false},
                         {"тысяча", "тысячи", "тысяч", true},
                         {"миллион", "миллиона", "миллионов", false},
                         {"миллиард", "миллиарда", "миллиардов", false}};

void appendWord(std::string& out, const char* word) {
  if (!*word) return;
  if (!out.empty()) out += ' ';
  out += word;
}

void spellTriple(int n, bool feminine, std::string& out) {
  appendWord(out, kHundreds[n / 100]);
  const int rest = n % 100;
  if (rest >= 10 && rest < 20) return appendWord(out, kTeens[rest - 10]);
  appendWord(out, kTens[rest / 10]);
  const int one = rest % 10;
  appendWord(out, feminine && one <= 2 ? kOnesFeminine[one] : kOnes[one]);
}

const char* scaleWord(const Scale& s, int n) {
  const int rest = n % 100;
  if (rest >= 11 && rest <= 14) return s.many;
  if (n % 10 == 1) return s.one;
  if (n % 10 >= 2 && n % 10 <= 4) return s.few;
  return s.many;
}

}  // namespace

// --- Scanner ---

TMathParser::Token TMathParser::nextToken() {
  const std::string& s = ParseString;
  while (pos_ < s.size() && (s[pos_] == ' ' || s[pos_] == '\t')) ++pos_;
  Token t;
  t.start = int(pos_) + 1;
  tokenStart_ = t.start;
  if (pos_ >= s.size()) return t;  // tkEnd
  const unsigned char c = static_cast<unsigned char>(s[pos_]);
  if (c == '!') {
    ++pos_;
    t.kind = tkBang;
    return t;
  }
  if (isDigit(c) || c == '.') return scanNumber(t.start);
  if (c == '\'') {
    const size_t close = s.find('\'', pos_ + 1);
    if (close == std::string::npos) {
      pos_ = s.size();
      t.kind = tkInvalid;
      t.reason = "a text without its closing quote";
      return t;
    }
    t.kind = tkString;
    t.value.isString = true;
    t.value.text = s.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    return t;
  }
  if (isLetter(c)) return scanWord(t.start, false);
  if (c == '[' && pos_ + 1 < s.size() && isLetter(static_cast<unsigned char>(s[pos_ + 1]))) {
    ++pos_;
    return scanWord(t.start, true);
  }
  ++pos_;
  switch (c) {
    case '(': t.kind = tkOpenParen; break;
    case ')': t.kind = tkCloseParen; break;
    case '*': t.kind = tkTimes; break;
    case '+': t.kind = tkPlus; break;
    case ',': t.kind = tkComma; break;
    case '-': t.kind = tkMinus; break;
    case '/': t.kind = tkDivide; break;
    case '^': t.kind = tkPower; break;
    default: t.kind = tkInvalid; break;
  }
  return t;
}

// Digits with at most one point, then "E", an optional sign and at most four
// exponent digits: a fifth digit is left for the next token, which the
// grammar then refuses.
TMathParser::Token TMathParser::scanNumber(int start) {
  const std::string& s = ParseString;
  const size_t begin = pos_;
  bool point = false;
  while (pos_ < s.size() && (isDigit(static_cast<unsigned char>(s[pos_])) || (s[pos_] == '.' && !point))) {
    if (s[pos_] == '.') point = true;
    ++pos_;
  }
  std::string text = s.substr(begin, pos_ - begin);
  Token t;
  t.start = start;
  if (text == ".") {
    t.kind = tkInvalid;
    return t;
  }
  if (pos_ < s.size() && (s[pos_] == 'E' || s[pos_] == 'e')) {
    text += 'E';
    ++pos_;
    if (pos_ < s.size() && (s[pos_] == '+' || s[pos_] == '-')) text += s[pos_++];
    for (int digits = 0; digits < 4 && pos_ < s.size() && isDigit(static_cast<unsigned char>(s[pos_])); ++digits)
      text += s[pos_++];
  }
  if (text[0] == '.') text.insert(text.begin(), '0');
  if (const size_t dot = text.find('.'); dot != std::string::npos && (dot + 1 == text.size() || text[dot + 1] == 'E'))
    text.insert(dot + 1, "0");  // "5." and "5.E3" convert as "5.0"
  long double v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  t.kind = tkValue;
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    fail(kNumberError, start, "cannot read the number " + text);
    return t;
  }
  t.value.number = v;
  return t;
}

TMathParser::Token TMathParser::scanWord(int start, bool bracketed) {
  const std::string& s = ParseString;
  const size_t begin = pos_;
  while (pos_ < s.size() && isNameChar(static_cast<unsigned char>(s[pos_]))) ++pos_;
  const std::string word = s.substr(begin, pos_ - begin);
  if (bracketed && pos_ < s.size() && s[pos_] == ']') ++pos_;
  Token t;
  t.start = start;
  const std::string name = upper(word);
  if (!bracketed) {
    for (int f = 0; f < kFunctionCount; ++f)
      if (name == kFunctionNames[f]) {
        t.kind = tkFunction;
        t.function = f;
        return t;
      }
    for (size_t k = 0; k < known_.size(); ++k)
      if (name == upper(known_[k].first)) {
        t.kind = tkFunction;
        t.function = kKnownBase + int(k);
        return t;
      }
  }
  TokenKind kind = tkValue;
  long double value = 0;
  std::string text;
  bool found = false;
  if (OnGetVar) OnGetVar(this, word, kind, value, text, found);
  if (!found) {
    t.kind = tkInvalid;
    t.reason = "unknown name " + word;
    return t;
  }
  t.kind = tkValue;
  t.value.isString = kind == tkString;
  if (t.value.isString)
    t.value.text = text;
  else
    t.value.number = value;
  return t;
}

// --- Parser ---

void TMathParser::addFunction(const std::string& name, FunctionHandler handler) {
  known_.emplace_back(name, std::move(handler));
}

void TMathParser::fail(ParseErrorCode code, int position, const std::string& why) {
  if (ParseError) return;  // the first fault is the one reported
  ParseError = true;
  errorCode = code;
  errorPosition = position;
  ErrorText = why;
  if (code == kTypeError) typeError = true;
  if (code == kStackOverflow) stackOverflow = true;
}

bool TMathParser::push(const StackEntry& entry) {
  if (top_ + 1 >= kStackSize) {
    fail(kStackOverflow, tokenStart_, "nested too deeply");
    return false;
  }
  stack_[size_t(++top_)] = entry;
  return true;
}

TMathParser::StackEntry TMathParser::valueEntry(const ParserValue& v) {
  StackEntry e;
  e.kind = v.isString ? tkString : tkValue;
  e.isString = v.isString;
  if (v.isString) {
    strings_.push_back(v.text);
    e.stringIndex = int(strings_.size()) - 1;
  } else {
    e.value = v.number;
  }
  return e;
}

ParserValue TMathParser::valueOf(const StackEntry& e) const {
  ParserValue v;
  v.isString = e.isString;
  if (e.isString)
    v.text = strings_[size_t(e.stringIndex)];
  else
    v.number = e.value;
  return v;
}

bool TMathParser::binary(TokenKind op, const ParserValue& a, const ParserValue& b, ParserValue& out) {
  if (op == tkPlus && a.isString && b.isString) {
    out.isString = true;
    out.text = a.text + b.text;
    return true;
  }
  if (a.isString || b.isString) {
    fail(kTypeError, tokenStart_, "a text where a number belongs");
    return false;
  }
  long double r = 0;
  switch (op) {
    case tkPlus: r = a.number + b.number; break;
    case tkMinus: r = a.number - b.number; break;
    case tkTimes: r = a.number * b.number; break;
    case tkDivide:
      if (b.number == 0) {
        fail(kMathError, tokenStart_, "division by zero");
        return false;
      }
      r = a.number / b.number;
      break;
    case tkPower: {
      // a^b = exp(b ln a): defined for a > 0 only, and within exp's range.
      if (a.number <= 0 || std::fabs(b.number * std::log(a.number)) > kMaxExpArgument) {
        fail(kMathError, tokenStart_, "power out of range");
        return false;
      }
      r = std::exp(b.number * std::log(a.number));
      break;
    }
    default: break;
  }
  if (!std::isfinite(r)) {
    fail(kMathError, tokenStart_, "overflow");
    return false;
  }
  out.number = r;
  return true;
}

bool TMathParser::applyFunction(int function, ParserValue& v) {
  if (function >= kKnownBase) {
    const size_t k = size_t(function - kKnownBase);
    if (k < known_.size() && known_[k].second && known_[k].second(v)) return true;
    fail(kMathError, tokenStart_, "function failed");
    return false;
  }
  const bool wantsText = function == fSpellDigit;
  if (v.isString != wantsText) {
    fail(kTypeError, tokenStart_, wantsText ? "a number where a text belongs" : "a text where a number belongs");
    return false;
  }
  const long double x = v.number;
  auto outOfRange = [&] {
    fail(kMathError, tokenStart_, std::string("argument of ") + kFunctionNames[function] + " out of range");
    return false;
  };
  auto text = [&](std::string s) {
    v.isString = true;
    v.number = 0;
    v.text = std::move(s);
    return true;
  };
  switch (Function(function)) {
    case fAbs: v.number = std::fabs(x); return true;
    case fAtan: v.number = std::atan(x); return true;
    case fCos:
    case fSin:
      if (std::fabs(x) > kMaxTrigArgument) return outOfRange();
      v.number = function == fCos ? std::cos(x) : std::sin(x);
      return true;
    case fExp:
      if (std::fabs(x) > kMaxExpArgument) return outOfRange();
      v.number = std::exp(x);
      return true;
    case fLn:
      if (x <= 0) return outOfRange();
      v.number = std::log(x);
      return true;
    case fRound:
    case fTrunc:
      if (std::fabs(x) > kMaxRoundArgument) return outOfRange();
      v.number = function == fRound ? std::nearbyint(x) : std::trunc(x);  // ties to even
      return true;
    case fSqrt:
      if (x < 0) return outOfRange();
      v.number = std::sqrt(x);
      return true;
    case fSqr:
      if (!std::isfinite(x * x)) return outOfRange();
      v.number = x * x;
      return true;
    case fStr: return text(generalText(x));
    case fDateTimeToStr: {
      std::string s;
      if (!dateTimeText(x, s)) return outOfRange();
      return text(s);
    }
    case fDecMonth: {
      long double earlier = 0;
      std::string s;
      if (!monthEarlier(x, earlier) || !dateTimeText(earlier, s)) return outOfRange();
      return text(s);
    }
    case fSpellDigit: {
      std::string words;
      if (!spellDigits(v.text, words)) return outOfRange();
      return text(words);
    }
    default: break;
  }
  throw std::logic_error("Invalid function");
}

// Pops the rule's right-hand side, computes its value and pushes the
// nonterminal with the state the goto table gives.
void TMathParser::reduce(int rule) {
  if (rule <= 0 || rule >= kRuleCount) throw std::logic_error("Invalid reduction");
  const Rule& r = kRules[rule];
  const StackEntry* rhs = &stack_[size_t(top_ - r.length + 1)];
  StackEntry result = rhs[0];
  switch (rule) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 8: {
      ParserValue out;
      const TokenKind op = rule == 1   ? tkPlus
                           : rule == 2 ? tkMinus
                           : rule == 4 ? tkTimes
                           : rule == 5 ? tkDivide
                                       : tkPower;
      if (!binary(op, valueOf(rhs[0]), valueOf(rhs[2]), out)) return;
      result = valueEntry(out);
      break;
    }
    case 7: {  // unary minus
      const ParserValue operand = valueOf(rhs[1]);
      if (operand.isString) {
        fail(kTypeError, tokenStart_, "a text where a number belongs");
        return;
      }
      result = rhs[1];
      result.value = -operand.number;
      break;
    }
    case 11: result = rhs[1]; break;  // ( E )
    case 12: {                        // function ( E )
      ParserValue v = valueOf(rhs[2]);
      if (!applyFunction(rhs[0].function, v)) return;
      result = valueEntry(v);
      break;
    }
    default: break;  // 3, 6, 9, 10: the value passes through
  }
  top_ -= r.length;
  const int next = kGoto[stack_[size_t(top_)].state][r.lhs];
  if (next < 0) throw std::logic_error("Bad token state");
  result.state = next;
  push(result);
}

bool TMathParser::parse() {
  pos_ = 0;
  top_ = -1;
  strings_.clear();
  parseValue = 0;
  parseText.clear();
  resultIsString = false;
  ParseError = typeError = stackOverflow = false;
  errorCode = kParseOk;
  errorPosition = 0;
  ErrorText.clear();

  push(StackEntry{});
  Token token = nextToken();
  while (!ParseError) {
    const int column = columnOf(token.kind);
    const int action = column < 0 ? 0 : kAction[stack_[size_t(top_)].state][column];
    if (action == kAccept) {
      const ParserValue v = valueOf(stack_[size_t(top_)]);
      resultIsString = v.isString;
      parseText = v.text;
      parseValue = v.isString ? 0 : v.number;
      break;
    }
    if (action > 0) {
      StackEntry e = token.kind == tkValue || token.kind == tkString ? valueEntry(token.value) : StackEntry{};
      e.kind = token.kind;
      e.function = token.function;
      e.state = action;
      if (!push(e)) break;
      token = nextToken();
    } else if (action < 0) {
      reduce(-action);
    } else {
      const std::string at = std::to_string(token.start);
      const std::string why = !token.reason.empty()       ? token.reason
                              : token.kind == tkEnd       ? std::string("unexpected end of the formula")
                              : token.kind == tkInvalid   ? "invalid character at " + at
                                                          : "unexpected token at " + at;
      fail(kSyntaxError, token.start, why);
    }
  }
  if (ParseError && OnParseError) OnParseError(this, errorCode);
  return !ParseError;
}

// --- Texts of the date and word functions ---

bool TMathParser::dateTimeText(long double dateTime, std::string& text) {
  int y = 0, m = 0, d = 0;
  long double fraction = 0;
  if (!splitDateTime(dateTime, y, m, d, fraction)) return false;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d, m, y);
  text = buffer;
  const int64_t ms = int64_t(std::nearbyint(fraction * 86400000.0L));
  if (ms == 0) return true;  // a date alone is written without a time
  const int64_t seconds = std::min<int64_t>(ms / 1000, 86399);
  std::snprintf(buffer, sizeof buffer, " %d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                int(seconds % 60));
  text += buffer;
  return true;
}

bool TMathParser::monthEarlier(long double dateTime, long double& result) {
  int y = 0, m = 0, d = 0;
  long double fraction = 0;
  if (!splitDateTime(dateTime, y, m, d, fraction)) return false;
  if (--m == 0) {
    m = 12;
    --y;
  }
  if (y < 1) return false;
  d = std::min(d, daysInMonth(y, m));
  const long double days = (long double)(daysFromCivil(y, m, d) - kDaysFrom0000To1899_12_30);
  result = days + (days < 0 ? -fraction : fraction);
  return true;
}

bool TMathParser::spellDigits(const std::string& digits, std::string& words) {
  std::string clean;
  for (char c : digits) {
    if (c == ' ') continue;
    if (!isDigit(static_cast<unsigned char>(c))) return false;
    clean += c;
  }
  while (clean.size() > 1 && clean[0] == '0') clean.erase(0, 1);
  if (clean.empty() || clean.size() > 12) return false;
  const long long n = std::stoll(clean);
  words.clear();
  if (n == 0) {
    words = "ноль";
    return true;
  }
  for (int scale = 3; scale >= 0; --scale) {
    long long unit = 1;
    for (int k = 0; k < scale; ++k) unit *= 1000;
    const int triple = int(n / unit % 1000);
    if (triple == 0) continue;
    spellTriple(triple, kScales[scale].feminine, words);
    if (scale > 0) appendWord(words, scaleWord(kScales[scale], triple));
  }
  return true;
}
