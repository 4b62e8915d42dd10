// VBScript run-time and syntax errors: the engine's own numbers and texts.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace script {

// The numbers that the engine and the built-ins raise, by name.
namespace err {
constexpr int kInvalidProcedureCall = 5;   // "Invalid procedure call or argument"
constexpr int kOverflow = 6;               // "Overflow"
constexpr int kOutOfMemory = 7;            // "Out of memory"
constexpr int kSubscriptOutOfRange = 9;    // "Subscript out of range"
constexpr int kDivisionByZero = 11;        // "Division by zero"
constexpr int kTypeMismatch = 13;          // "Type mismatch"
constexpr int kOutOfStackSpace = 28;       // "Out of stack space"
constexpr int kObjectRequired = 424;       // "Object required"
constexpr int kNoSuchMember = 438;         // "Object doesn't support this property or method"
constexpr int kWrongArgCount = 450;        // "Wrong number of arguments or invalid property assignment"
constexpr int kVariableUndefined = 500;    // "Variable is undefined"
constexpr int kArrayFixed = 10;            // "This array is fixed or temporarily locked"
constexpr int kInternalError = 51;         // "Internal error"
constexpr int kPermissionDenied = 70;      // "Permission denied"
constexpr int kObjectNotSet = 91;          // "Object variable not set"
constexpr int kForLoopNotInitialized = 92; // "For loop not initialized"
constexpr int kInvalidUseOfNull = 94;      // "Invalid use of Null"
constexpr int kCannotCreateObject = 429;   // "ActiveX component can't create object"
constexpr int kNoAutomation = 430;         // "Class doesn't support Automation"
constexpr int kAutomationError = 440;      // "Automation error"
constexpr int kActionNotSupported = 445;   // "Object doesn't support this action"
constexpr int kNoNamedArguments = 446;     // "Object doesn't support named arguments"
constexpr int kArgumentNotOptional = 449;  // "Argument not optional"
constexpr int kNotACollection = 451;       // "Object not a collection"
constexpr int kKeyExists = 457;            // "This key is already associated with an element of this collection"
constexpr int kUnsupportedType = 458;      // "Variable uses an Automation type not supported in VBScript"
constexpr int kIllegalAssignment = 501;    // "Illegal assignment"
constexpr int kInvalidReference = 505;     // "Invalid or unqualified reference"
constexpr int kClassNotDefined = 506;      // "Class not defined"
constexpr int kElementNotFound = 32811;    // "Element not found"
// Syntax errors of the lexer, parser and compiler.
constexpr int kSyntaxError = 1002;         // "Syntax error"
constexpr int kExpectedLParen = 1005;      // "Expected '('"
constexpr int kExpectedRParen = 1006;      // "Expected ')'"
constexpr int kExpectedRBracket = 1007;    // "Expected ']'"
constexpr int kExpectedIdentifier = 1010;  // "Expected identifier"
constexpr int kExpectedEquals = 1011;      // "Expected '='"
constexpr int kExpectedIf = 1012;          // "Expected 'If'"
constexpr int kExpectedTo = 1013;          // "Expected 'To'"
constexpr int kExpectedEnd = 1014;         // "Expected 'End'"
constexpr int kExpectedFunction = 1015;    // "Expected 'Function'"
constexpr int kExpectedSub = 1016;         // "Expected 'Sub'"
constexpr int kExpectedThen = 1017;        // "Expected 'Then'"
constexpr int kExpectedWend = 1018;        // "Expected 'Wend'"
constexpr int kExpectedLoop = 1019;        // "Expected 'Loop'"
constexpr int kExpectedNext = 1020;        // "Expected 'Next'"
constexpr int kExpectedCase = 1021;        // "Expected 'Case'"
constexpr int kExpectedSelect = 1022;      // "Expected 'Select'"
constexpr int kExpectedExpression = 1023;  // "Expected expression"
constexpr int kExpectedStatement = 1024;   // "Expected statement"
constexpr int kExpectedEndOfStatement = 1025;  // "Expected end of statement"
constexpr int kExpectedIntegerConstant = 1026;  // "Expected integer constant"
constexpr int kExpectedWhileUntilOrEnd = 1028;  // "Expected 'While', 'Until' or end of statement"
constexpr int kExpectedWith = 1029;        // "Expected 'With'"
constexpr int kIdentifierTooLong = 1030;   // "Identifier too long"
constexpr int kInvalidNumber = 1031;       // "Invalid number"
constexpr int kInvalidCharacter = 1032;    // "Invalid character"
constexpr int kUnterminatedString = 1033;  // "Unterminated string constant"
constexpr int kInvalidUseOfMe = 1037;      // "Invalid use of 'Me' keyword"
constexpr int kLoopWithoutDo = 1038;       // "'loop' without 'do'"
constexpr int kInvalidExit = 1039;         // "Invalid 'exit' statement"
constexpr int kNameRedefined = 1041;       // "Name redefined"
constexpr int kMustBeFirstStatement = 1042;  // "Must be first statement on the line"
constexpr int kExpectedLiteralConstant = 1045;  // "Expected literal constant"
constexpr int kExpectedIn = 1046;          // "Expected 'In'"
constexpr int kExpectedClass = 1047;       // "Expected 'Class'"
constexpr int kMustBeInsideClass = 1048;   // "Must be defined inside a Class"
constexpr int kExpectedLetSetOrGet = 1049; // "Expected Let or Set or Get in property declaration"
constexpr int kExpectedProperty = 1050;    // "Expected 'Property'"
constexpr int kMultipleDefaults = 1052;    // "Cannot have multiple default property/method in a Class"
constexpr int kInitializeTerminateArguments = 1053;  // "Class initialize or terminate do not have arguments"
constexpr int kPropertyNeedsArgument = 1054;  // "Property set or let must have at least one argument"
constexpr int kDefaultOnlyOnProcedures = 1056;  // "'Default' can be specified only on 'Property' or 'Function' or 'Sub'"
constexpr int kDefaultMustBePublic = 1057; // "'Default' must also be declared 'Public'"
constexpr int kDefaultOnlyOnPropertyGet = 1058;  // "'Default' can only be on Property Get"
// The host stopped a script that ran longer than its time-out (not a VBScript number).
constexpr int kTimedOut = 9001;
}  // namespace err

// The standard text of a VBScript error number ("Type mismatch" for 13); empty when unknown.
[[nodiscard]] std::string_view error_text(int number);

// A VBScript error on its way to the nearest handler. `description` empty means the standard text.
class ScriptError : public std::exception {
 public:
  explicit ScriptError(int number, std::string description = {}, std::string source = {});
  [[nodiscard]] int number() const { return number_; }
  [[nodiscard]] const std::string& description() const { return description_; }
  [[nodiscard]] const std::string& source() const { return source_; }
  // Err.Raise's help file and context, which the Err object keeps.
  [[nodiscard]] const std::string& help_file() const { return help_file_; }
  [[nodiscard]] int help_context() const { return help_context_; }
  void set_help(std::string file, int context) {
    help_file_ = std::move(file);
    help_context_ = context;
  }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int number_;
  std::string description_;
  std::string source_;
  std::string help_file_;
  int help_context_ = 0;
};

}  // namespace script
