// Scripting.Dictionary: keys in insertion order, compared as the CompareMode says.
#include "platform/text.h"
#include "script/builtins/dispatch.h"

#include <list>
#include <unordered_map>

namespace script::builtins {

namespace com = platform::com;

namespace {

// What makes two keys the same: numbers by value whatever their type, texts by their
// characters (folded under vbTextCompare), objects by identity.
struct KeyId {
  enum class Kind : std::uint8_t { Empty, Null, Number, Text, Object } kind = Kind::Empty;
  double number = 0;
  std::string text;
  const void* object = nullptr;
  friend bool operator==(const KeyId&, const KeyId&) = default;
};

struct KeyHash {
  std::size_t operator()(const KeyId& k) const {
    switch (k.kind) {
      case KeyId::Kind::Number: return std::hash<double>{}(k.number);
      case KeyId::Kind::Text: return std::hash<std::string>{}(k.text);
      case KeyId::Kind::Object: return std::hash<const void*>{}(k.object);
      default: return std::size_t(k.kind);
    }
  }
};

enum : DispId {
  kItem = com::DISPID_VALUE,
  kAdd = 1,
  kCount,
  kExists,
  kItems,
  kKey,
  kKeys,
  kRemove,
  kRemoveAll,
  kCompareMode,
  kHashVal,
};

// Releases values that may hold one another in long chains (dictionaries holding the next one,
// arrays of arrays). Destroying such a chain the ordinary way recurses once per level and can
// overflow the stack: a release that happens while another is draining queues its values there.
void release_values(std::vector<Variant> values) {
  thread_local std::vector<Variant>* draining = nullptr;
  if (draining) {
    for (Variant& v : values) draining->push_back(std::move(v));
    return;
  }
  draining = &values;
  struct Done {
    ~Done() { draining = nullptr; }
  } done;
  while (!values.empty()) {
    Variant v = std::move(values.back());
    values.pop_back();
    if (v.is_array() && !v.is_byref()) {
      std::shared_ptr<SafeArray> a = v.array_ptr();
      v = Variant();
      // A moved-from Variant keeps its type without an array; one shared elsewhere stays.
      if (a && a.use_count() == 1)
        for (Variant& e : a->data()) values.push_back(std::move(e));
      continue;
    }
    v = Variant();  // may end another dictionary, which adds its values to `values`
  }
}

// A script cannot grow a dictionary past what an array may hold.
constexpr std::size_t kMaxEntries = BuiltinContext{}.max_array_elements;

class Dictionary final : public DispatchObject {
 public:
  ~Dictionary() override { clear(); }
  std::string type_name() const override { return "Dictionary"; }

 protected:
  std::span<const Member> members() const override {
    static constexpr Member kMembers[] = {
        {"Item", kItem},     {"Add", kAdd},       {"Count", kCount},
        {"Exists", kExists}, {"Items", kItems},   {"Key", kKey},
        {"Keys", kKeys},     {"Remove", kRemove}, {"RemoveAll", kRemoveAll},
        {"CompareMode", kCompareMode}, {"_NewEnum", com::DISPID_NEWENUM}};
    return kMembers;
  }

  Variant call(DispId id, InvokeKind kind, std::span<const Variant> args) override {
    const bool put = kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef;
    switch (id) {
      case kItem:
        if (put) {
          expect_args(args, 2, 2);
          const KeyId k = key_of(args[0]);
          if (auto it = index_.find(k); it != index_.end()) it->second->value = args[1];
          else insert(k, args[0], args[1]);
          return {};
        }
        expect_args(args, 1, 1);
        {
          // Reading a missing key adds it with an Empty item, as documented.
          const KeyId k = key_of(args[0]);
          if (auto it = index_.find(k); it != index_.end()) return it->second->value;
          insert(k, args[0], {});
          return {};
        }
      case kAdd: {
        expect_args(args, 2, 2);
        const KeyId k = key_of(args[0]);
        if (index_.count(k)) raise(kKeyExists);
        insert(k, args[0], args[1]);
        return {};
      }
      case kCount: expect_args(args, 0, 0); return Variant::from_i4(std::int32_t(entries_.size()));
      case kExists: expect_args(args, 1, 1); return Variant::from_bool(index_.count(key_of(args[0])) != 0);
      case kItems: {
        expect_args(args, 0, 0);
        std::vector<Variant> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(e.value);
        return Variant::from_array(SafeArray::vector(std::move(out)));
      }
      case kKeys:
        expect_args(args, 0, 0);
        return Variant::from_array(SafeArray::vector(keys()));
      case com::DISPID_NEWENUM: return enumeration(keys());
      case kKey: {
        if (!put) no_member();  // Key can only be written
        expect_args(args, 2, 2);
        const KeyId from = key_of(args[0]), to = key_of(args[1]);
        const auto it = index_.find(from);
        if (it == index_.end()) raise(kElementNotFound);
        if (from == to) {
          it->second->key = args[1];
          return {};
        }
        if (index_.count(to)) raise(kKeyExists);
        const auto entry = it->second;
        index_.erase(it);
        entry->key = args[1];
        index_.emplace(to, entry);
        return {};
      }
      case kRemove: {
        expect_args(args, 1, 1);
        const auto it = index_.find(key_of(args[0]));
        if (it == index_.end()) raise(kElementNotFound);
        std::vector<Variant> removed{std::move(it->second->key), std::move(it->second->value)};
        entries_.erase(it->second);
        index_.erase(it);
        release_values(std::move(removed));
        return {};
      }
      case kRemoveAll:
        expect_args(args, 0, 0);
        clear();
        return {};
      case kCompareMode:
        if (put) {
          expect_args(args, 1, 1);
          const std::int32_t mode = com::to_i4(args[0]);
          // The mode can change only while the dictionary is empty.
          if (mode < 0 || !entries_.empty()) raise(err::kInvalidProcedureCall);
          compare_mode_ = mode;
          return {};
        }
        expect_args(args, 0, 0);
        return Variant::from_i4(compare_mode_);
      default: no_member();
    }
  }

 private:
  struct Entry {
    Variant key;
    Variant value;
  };

  KeyId key_of(const Variant& key) const {
    KeyId k;
    switch (key.type()) {
      case VarType::Empty: k.kind = KeyId::Kind::Empty; break;
      case VarType::Null: k.kind = KeyId::Kind::Null; break;
      case VarType::String:
        k.kind = KeyId::Kind::Text;
        k.text = compare_mode_ == 0 ? key.as_string() : platform::fold_case(key.as_string());
        break;
      case VarType::Dispatch:
      case VarType::Unknown: {
        k.kind = KeyId::Kind::Object;
        // Identity is the IUnknown pointer, as COM defines it.
        com::IUnknown* raw = key.type() == VarType::Dispatch
                                 ? static_cast<com::IUnknown*>(key.as_dispatch().get())
                                 : key.as_unknown().get();
        if (raw) {
          void* unk = nullptr;
          if (com::succeeded(raw->query_interface(com::IID_IUnknown, &unk)) && unk) {
            k.object = unk;
            static_cast<com::IUnknown*>(unk)->release();
          } else {
            k.object = raw;
          }
        }
        break;
      }
      default:
        if (key.is_array()) raise(err::kTypeMismatch);
        k.kind = KeyId::Kind::Number;
        k.number = com::to_r8(key);
        if (k.number == 0) k.number = 0;  // -0 and 0 are one key
        break;
    }
    return k;
  }

  void insert(const KeyId& k, const Variant& key, const Variant& value) {
    if (entries_.size() >= kMaxEntries) raise(err::kOutOfMemory);
    entries_.push_back({key, value});
    index_.emplace(k, std::prev(entries_.end()));
  }

  void clear() {
    std::vector<Variant> held;
    held.reserve(entries_.size() * 2);
    for (Entry& e : entries_) {
      held.push_back(std::move(e.key));
      held.push_back(std::move(e.value));
    }
    index_.clear();
    entries_.clear();
    release_values(std::move(held));
  }

  std::vector<Variant> keys() const {
    std::vector<Variant> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.key);
    return out;
  }

  std::list<Entry> entries_;
  std::unordered_map<KeyId, std::list<Entry>::iterator, KeyHash> index_;
  std::int32_t compare_mode_ = 0;
};

}  // namespace

}  // namespace script::builtins

namespace script {

platform::com::ComPtr<platform::com::IDispatch> make_dictionary() {
  return builtins::make_object<builtins::Dictionary>();
}

}  // namespace script
