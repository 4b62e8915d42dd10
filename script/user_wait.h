// Time that code called by a script spends waiting for the user: a message box or a dialog. A
// script's time-out counts all of its time, inside added objects ("nqset") too, except these
// waits. A host object opens a UserWait around each one.
#pragma once

#include <chrono>

namespace script {

class UserWait {
 public:
  UserWait();
  ~UserWait();
  UserWait(const UserWait&) = delete;
  UserWait& operator=(const UserWait&) = delete;

  // This thread's waits so far; a wait inside another counts once.
  [[nodiscard]] static std::chrono::steady_clock::duration total();
};

}  // namespace script
