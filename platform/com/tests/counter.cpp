#include "platform/com/tests/counter.h"

#include <stdexcept>

namespace comtest {

std::int32_t Counter::Add(std::int32_t amount) {
  if ((amount > 0 && value_ > INT32_MAX - amount) || (amount < 0 && value_ < INT32_MIN - amount))
    throw std::overflow_error("Counter overflow");
  return value_ += amount;
}

void Counter::Swap(std::string* text, platform::com::Variant* number) {
  const std::string old = *text;
  *text = platform::com::to_string(*number);
  *number = platform::com::Variant::from_string(old);
}

void Counter::Fail(const std::string& message) { throw std::runtime_error(message); }

std::string Counter::FillThenFail(std::string* partial) {
  *partial = "half done";
  throw std::runtime_error("Failed after filling part of the results");
}

std::string Counter::get_Item(std::int32_t index) {
  if (index < 1 || index > 3) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return "item " + std::to_string(index);
}

std::string& Counter::slot(std::int32_t index) {
  if (index < 0 || index > 1) throw std::out_of_range("Slot index out of bounds (" + std::to_string(index) + ")");
  return slots_[index];
}

Broken::Broken() { throw std::runtime_error("Unable to initialize the helper object - unable to continue"); }

platform::com::ComPtr<tnpComTest::ICounter> Counter::Twin() {
  auto twin = platform::com::make_object<Counter>();
  twin->put_Value(value_);
  return twin;
}

}  // namespace comtest
