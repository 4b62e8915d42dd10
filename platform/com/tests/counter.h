// The test classes of tnpComTest, built into the test server library and into the tests that
// call them in-process.
#pragma once

#include "typelib/tnpComTest_server.h"

#include <string>

namespace comtest {

class Counter : public platform::com::Object<tnpComTest::ICounterImpl> {
 public:
  std::int32_t get_Default() override { return value_; }
  std::int32_t get_Value() override { return value_; }
  void put_Value(std::int32_t v) override { value_ = v; }
  std::string get_Name() override { return "Counter"; }
  std::int32_t Add(std::int32_t amount) override;
  void Swap(std::string* text, platform::com::Variant* number) override;
  void Fail(const std::string& message) override;
  std::string FillThenFail(std::string* partial) override;
  tnpComTest::ColourEnum get_Colour() override { return colour_; }
  void put_Colour(tnpComTest::ColourEnum c) override { colour_ = c; }
  std::string get_Item(std::int32_t index) override;
  platform::com::ComPtr<tnpComTest::ICounter> Twin() override;
  void Reset() override { value_ = 0; }
  void put_Label(const std::string& label) override { label_ = label; }
  std::string get_Slot(std::int32_t index) override { return slot(index); }
  void put_Slot(std::int32_t index, const std::string& value) override { slot(index) = value; }
  [[nodiscard]] const std::string& label() const { return label_; }

 private:
  std::int32_t value_ = 0;
  std::string& slot(std::int32_t index);

  tnpComTest::ColourEnum colour_ = tnpComTest::colRed;
  std::string label_;
  std::string slots_[2];
};

// Fails while it is made, as an object whose helper object cannot be created.
class Broken : public Counter {
 public:
  Broken();
};

class Hidden : public platform::com::Object<tnpComTest::IHiddenImpl> {
 public:
  std::string get_Secret() override { return "hidden"; }
};

}  // namespace comtest
