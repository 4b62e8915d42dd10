#include "update/TNUPList.h"

#include <stdexcept>

#include "platform/file.h"
#include "platform/text.h"

TTNUPListItem& TTNUPList::Item(int position) {
  if (position < 1 || position > Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(position - 1) + ")");
  return *items_[static_cast<std::size_t>(position - 1)];
}

int TTNUPList::AddItem() {
  items_.push_back(std::make_unique<TTNUPListItem>());
  return Count();
}

void TTNUPList::Delete(int position) {
  const std::string local = Item(position).LocalFile;
  if (!local.empty()) {
    bool shared = false;
    for (int i = 1; i <= Count(); ++i)
      if (i != position && platform::iequals(items_[static_cast<std::size_t>(i - 1)]->LocalFile, local)) shared = true;
    if (!shared) {
      Log("Deleting file: " + local);
      (void)platform::delete_file(local);
    }
  }
  items_.erase(items_.begin() + (position - 1));
}

void TTNUPList::Clear() {
  while (Count() > 0) Delete(Count());
}

bool tnupIsPlainItemName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 32 || c == 127 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
}
