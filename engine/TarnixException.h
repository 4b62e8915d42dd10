// The engine's exception: a message text and nothing else. Its message is what every client of
// the engine sees as the error text.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The standard formatter for "%s" placeholders: each "%s" takes the next argument, "%%" is a
// percent sign. A placeholder without an argument is left as it stands. Arguments are inserted
// as plain text and never formatted again.
[[nodiscard]] std::string tnpFormat(std::string_view Format, const std::vector<std::string>& Args);

class ETarnixException : public std::exception {
 public:
  explicit ETarnixException(std::string Message) : message_(std::move(Message)) {}

  [[nodiscard]] static ETarnixException Create(std::string Message);
  [[nodiscard]] static ETarnixException CreateFmt(std::string_view Message,
                                                  const std::vector<std::string>& Args);
  [[nodiscard]] static ETarnixException CreateForPlugin(std::string_view Message,
                                                        std::string_view PluginFileName);
  [[nodiscard]] static ETarnixException CreateForPluginFmt(std::string_view Message,
                                                           const std::vector<std::string>& Args,
                                                           std::string_view PluginFileName);
  [[nodiscard]] static ETarnixException CreateForWizard(std::string_view Message,
                                                        std::string_view WizardFileName);
  [[nodiscard]] static ETarnixException CreateForWizardFmt(std::string_view Message,
                                                           const std::vector<std::string>& Args,
                                                           std::string_view WizardFileName);

  [[nodiscard]] const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The class library's index error ("List index out of bounds (%d)"), raised by every getter
// that takes an index outside its range.
class ERangeError : public std::exception {
 public:
  explicit ERangeError(long long Index);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The class library's conversion error ("'x' is not a valid integer value").
class EConvertError : public std::exception {
 public:
  explicit EConvertError(std::string Message) : message_(std::move(Message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The standard integer conversion (StrToInt): optional blanks, sign, decimal digits or a "$" /
// "0x" hexadecimal form, within 32 bits. Raises EConvertError otherwise.
[[nodiscard]] int tnpStrToInt(std::string_view Text);
// The same, answering Default where the text does not convert.
[[nodiscard]] int tnpStrToIntDef(std::string_view Text, int Default);
