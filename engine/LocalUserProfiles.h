// The engine's LocalUserProfiles class: the user profiles of this computer (security
// identifier, user name, profile hive file), read once from the ProfileList when the object is
// made.
#pragma once

#include "common/NQMultiValueList.h"
#include "platform/com/object.h"
#include "typelib/tnpEngine_server.h"

#include <cstdint>
#include <string>

class TLocalUserProfiles : public platform::com::Object<tnpEngine::ILocalUserProfilesImpl> {
 public:
  TLocalUserProfiles();

  std::int32_t get_Count() override { return list_.Count(); }
  // Idx from 0; outside 0..Count-1 the list's index error.
  std::string SID(std::int32_t Idx) override { return list_.GetItemValue(Idx, 0); }
  std::string Username(std::int32_t Idx) override { return list_.GetItemValue(Idx, 1); }
  std::string FileName(std::int32_t Idx) override { return list_.GetItemValue(Idx, 2); }

 private:
  TNQMultiValueList list_;
};
