// TMathParser: evaluates a formula typed by the user ("ch1Freq*60",
// "SQRT(2)+1", "'a'+'b'") to a number of extended precision or to a text.
// A scanner hands out one token at a time; a shift-reduce loop over a goto
// table (Parser.cpp) groups them as ordinary arithmetic does and computes
// each value as soon as its production is reduced. Names that are not
// functions are variables, whose values the owner supplies through OnGetVar.
//
// Nothing is thrown for a bad formula: the error flags say what went wrong.
// Only a broken parse table (a programming error) throws std::logic_error.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

enum TokenKind : int {
  tkPlus = 0,
  tkMinus = 1,
  tkTimes = 2,
  tkDivide = 3,
  tkPower = 4,
  tkOpenParen = 5,
  tkCloseParen = 6,
  tkValue = 7,     // a number or a variable
  tkFunction = 8,
  tkEnd = 9,
  tkInvalid = 10,
  tkBang = 11,
  tkString = 12,   // a text in single quotes
  tkComma = 13,
};

// What went wrong, as OnParseError receives it.
enum ParseErrorCode : int {
  kParseOk = 0,
  kSyntaxError = 1,    // a token where the grammar has none: "2+", "2 3", "!", an unknown name
  kNumberError = 2,    // a number that cannot be converted: "1E", "1E+99999"
  kMathError = 3,      // zero divisor, an argument out of range, an overflow
  kTypeError = 4,      // a text where a number belongs or the other way round
  kStackOverflow = 5,  // nested deeper than the token stack
};

// A value on the parser's stack or handed to a function: a number, or a
// text when isString is set.
struct ParserValue {
  bool isString = false;
  long double number = 0;
  std::string text;
};

class TMathParser {
 public:
  // Sender, VarName, var Kind, var Value, var StrValue, var Found. Kind comes
  // in as tkValue; the handler sets tkString for a text variable.
  using TGetVarEvent = std::function<void(TMathParser* sender, const std::string& varName, TokenKind& kind,
                                          long double& value, std::string& strValue, bool& found)>;
  using TParseErrorEvent = std::function<void(TMathParser* sender, int parseError)>;
  // A function registered by name: changes its argument into its result and
  // reports success.
  using FunctionHandler = std::function<bool(ParserValue& argument)>;

  std::string ParseString;
  TGetVarEvent OnGetVar;
  TParseErrorEvent OnParseError;

  // Evaluates ParseString. Returns true when the result is valid.
  bool parse();

  // --- Results of the last Parse ---
  long double parseValue = 0;   // the number (0 for a text result)
  std::string parseText;        // the text when resultIsString
  bool resultIsString = false;
  bool ParseError = false;      // any error below
  bool typeError = false;
  bool stackOverflow = false;
  ParseErrorCode errorCode = kParseOk;
  int errorPosition = 0;        // 1-based position of the token at fault
  std::string ErrorText;        // why, in a few English words (for the command line)

  // Known identifiers used as functions (case-insensitive).
  void addFunction(const std::string& name, FunctionHandler handler);

  // The texts of a date-time number (days since 30.12.1899, the fraction the
  // time of day) as the date and time functions write them.
  static bool dateTimeText(long double dateTime, std::string& text);
  static bool monthEarlier(long double dateTime, long double& result);
  // A whole number written in digits, spelt out in Russian words (UTF-8).
  static bool spellDigits(const std::string& digits, std::string& words);

 private:
  struct Token {
    TokenKind kind = tkEnd;
    int start = 0;       // 1-based
    ParserValue value;   // tkValue, tkString
    int function = -1;   // tkFunction: built-in index, or kKnownBase + index
    std::string reason;  // tkInvalid: why, when it is more than a bad character
  };
  struct StackEntry {
    int state = 0;
    TokenKind kind = tkEnd;
    long double value = 0;
    int stringIndex = -1;  // into strings_, when isString
    bool isString = false;
    int function = -1;
  };

  static constexpr int kStackSize = 16;
  static constexpr int kKnownBase = 100;

  Token nextToken();
  Token scanNumber(int start);
  Token scanWord(int start, bool bracketed);
  bool push(const StackEntry& entry);
  void reduce(int rule);
  StackEntry valueEntry(const ParserValue& v);
  ParserValue valueOf(const StackEntry& e) const;
  bool binary(TokenKind op, const ParserValue& a, const ParserValue& b, ParserValue& out);
  bool applyFunction(int function, ParserValue& v);
  void fail(ParseErrorCode code, int position, const std::string& why);

  size_t pos_ = 0;  // next character, 0-based
  int tokenStart_ = 0;
  std::array<StackEntry, kStackSize> stack_{};
  int top_ = -1;
  std::vector<std::string> strings_;
  std::vector<std::pair<std::string, FunctionHandler>> known_;
};
