// The run loop: executes compiled code against one engine's globals. Statements run by walking
// the internal form; variables are slots (frame, globals, Me's fields), procedures and added
// objects' members were resolved by the compiler, so no name is looked up while code runs
// except members of objects that are not the script's own (and those of added objects once per
// call site). Errors travel as ScriptError exceptions to the nearest On Error Resume Next.
#pragma once

#include "script/builtins/builtins.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/globals.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace script {

class Instance;

// The script ran longer than its time-out. Not a ScriptError: On Error Resume Next cannot catch it.
class TimeoutError : public std::exception {
 public:
  const char* what() const noexcept override { return "time-out"; }
};

// The engine's memory grew beyond its limit. Not a ScriptError either: the script ends with
// error 7 "Out of memory", whatever On Error says, before it takes the host's memory.
class MemoryLimitError : public std::exception {
 public:
  const char* what() const noexcept override { return "Out of memory"; }
};

// A failure that leaves the engine: the error and where it happened in the added code.
struct Failure {
  int number = 0;
  std::string description;
  std::string source;
  std::string text;  // the source line
  int line = 0;      // 1-based
  int column = 0;    // 1-based
};

// What leaves the engine's public calls: the failure, also kept as last_failure().
class ScriptFailure : public std::exception {
 public:
  explicit ScriptFailure(Failure f) : failure_(std::move(f)) {}
  [[nodiscard]] const Failure& failure() const { return failure_; }
  const char* what() const noexcept override { return failure_.description.c_str(); }

 private:
  Failure failure_;
};

struct Frame {
  Variant* locals = nullptr;
  Instance* me = nullptr;
  const code::Procedure* proc = nullptr;
  bool resume_next = false;
  std::uint64_t fixed_params = 0;  // parameters bound by reference to a fixed array, by slot
};

// What the host lets a script show. Unset handlers make MsgBox and InputBox fail.
struct UiHandlers {
  // prompt, buttons, title -> the button chosen (vbOK 1 ...)
  std::function<int(const std::string&, int, const std::string&)> message_box;
  // prompt, title, default -> the text entered, or nothing when cancelled
  std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> input_box;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Limits and host settings.
  void set_timeout(std::chrono::milliseconds t) { timeout_ = t; }  // zero or less: none
  void set_allow_ui(bool v) { allow_ui_ = v; }
  void set_safe_subset(bool v) { safe_subset_ = v; }
  void set_ui(UiHandlers ui) { ui_ = std::move(ui); }
  void set_max_call_depth(int depth) { max_depth_ = depth; }
  // The most memory the engine may take in all, its globals and code included; 0: no limit.
  void set_max_memory(std::size_t bytes) { max_memory_ = bytes; }
  [[nodiscard]] std::size_t max_memory() const { return max_memory_; }
  static constexpr std::size_t kDefaultMaxMemory = 256u << 20;
  BuiltinContext& builtin_context() { return ctx_; }

  void add_object(const std::string& name, platform::com::ComPtr<platform::com::IDispatch> object,
                  bool global_members);
  // Compiles `source` into the globals and runs its top-level statements.
  void add_code(std::string_view source);
  // Runs statements at global level (ExecuteStatement).
  void execute_statement(std::string_view source);
  // Evaluates an expression at global level.
  [[nodiscard]] Variant eval(std::string_view expression);
  // Drops all code, variables and objects.
  void reset();

  // The failure behind the last exception that left add_code, execute_statement or eval.
  [[nodiscard]] const Failure& last_failure() const { return failure_; }

  // Script code entered from outside the engine's own calls (an object of the script called by
  // an added object, Class_Terminate): starts the clock when nothing runs and keeps the place of
  // an error in flight.
  class Entry {
   public:
    explicit Entry(Engine& e);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    Engine& engine_;
    bool located_;
    const code::Stmt* stmt_;
    const code::Procedure* proc_;
  };

  // Used by the script's objects.
  Variant call_procedure(const code::Procedure& proc, std::span<Variant> args, Instance* me);
  Variant invoke_member(Instance& inst, std::int32_t member, platform::com::InvokeKind kind,
                        std::span<Variant> args);
  void run_terminate(Instance& inst);
  void forget(Instance* inst) { live_.erase(inst); }
  bool shutting_down() const { return shutting_down_; }
  bool timed_out() const { return timed_out_; }
  struct ErrState {
    int number = 0;
    std::string description;
    std::string source;
    std::string help_file;
    int help_context = 0;
  };
  ErrState& err() { return err_; }
  // Err.Raise number [, source, description, helpfile, helpcontext]: what is left out keeps
  // the Err object's value.
  [[noreturn]] void raise_error(std::span<const Variant> args);

 private:
  enum class Flow { Normal, ExitDo, ExitFor, ExitProc };

  template <class F>
  void run_outermost(F&& body, const std::shared_ptr<const std::string>& source);
  void run_unit(code::Unit& unit);
  void end_of_run();  // nothing runs any more
  [[noreturn]] void timed_out_failure(const std::shared_ptr<const std::string>& source);
  [[noreturn]] void fail_at_error_statement(Failure f, const std::shared_ptr<const std::string>& source);

  Flow exec_block(const code::Block& block, Frame& f);
  Flow exec(const code::Stmt& s, Frame& f);
  Flow exec_inner(const code::Stmt& s, Frame& f);
  Flow exec_for(const code::Stmt& s, Frame& f);
  Flow exec_for_each(const code::Stmt& s, Frame& f);
  Flow exec_do(const code::Stmt& s, Frame& f);
  bool condition(const code::Expr& e, Frame& f, bool on_error);
  Flow failed_header(const ScriptError& e, const code::Stmt& s, Frame& f, int next_error);
  std::shared_ptr<platform::com::SafeArray> for_each_items(const code::Stmt& s, Frame& f, bool& collection);
  bool fixed_parameter(const code::Expr& e, const Frame& f) const;
  void exec_redim(const code::Stmt& s, Frame& f);
  void exec_dim(const code::Stmt& s, Frame& f);
  void caught(const ScriptError& e);

  Variant eval(const code::Expr& e, Frame& f);
  const Variant& eval_ref(const code::Expr& e, Frame& f, Variant& tmp);
  Variant eval_binary(const code::Expr& e, Frame& f);
  struct IntValue {
    std::int64_t value = 0;
    bool wide = false;  // a Long, else an Integer
  };
  bool int_tree(const code::Expr& e, Frame& f, IntValue& out);
  Variant eval_call(const code::Expr& target, std::span<const code::ExprPtr> args, Frame& f, bool want_value);
  Variant eval_intrinsic(const code::Expr& e, Frame& f, std::span<const code::ExprPtr> args);
  Variant eval_new(const code::Expr& e);
  Variant value_call(const Variant& callee, std::span<const code::ExprPtr> args, Frame& f, const code::Expr& site,
                     bool call_default = false);
  Variant member_get(const code::Expr& member, std::span<const code::ExprPtr> args, Frame& f, bool want_value);
  void assign(const code::Expr& target, Variant value, bool is_set, Frame& f);
  Variant* variable(const code::Expr& e, Frame& f);  // null when `e` is not a variable
  Variant& target(const code::Expr& e, Frame& f);    // error 501 when `e` is not a variable
  Variant* element(const code::Expr& e, Frame& f, std::vector<std::shared_ptr<platform::com::SafeArray>>& keep);
  void resolve_late(code::Expr& e);
  void forget_implicit(std::size_t from);

  Variant call_script(const code::Procedure& proc, std::span<const code::ExprPtr> args, Frame& f, Instance* me);
  Variant invoke_external(platform::com::IDispatch* disp, platform::com::DispId id,
                          platform::com::InvokeKind kind, std::span<Variant> args);
  std::vector<Variant> external_args(std::span<const code::ExprPtr> args, Frame& f);
  Variant call_builtin(const Builtin& b, std::span<const code::ExprPtr> args, Frame& f);
  bool runs_no_code(const code::Expr& e, Frame& f);
  Variant index_array(const Variant& array, std::span<const code::ExprPtr> args, Frame& f);
  std::vector<std::int32_t> indices(std::span<const code::ExprPtr> args, Frame& f);
  // Subscripts without a heap allocation for the usual few dimensions.
  struct Subscripts {
    std::array<std::int32_t, 4> small;
    std::vector<std::int32_t> big;
  };
  std::span<const std::int32_t> indices(std::span<const code::ExprPtr> args, Frame& f, Subscripts& out);
  bool is_added_object(platform::com::IDispatch* d) const;
  Variant let_value(Variant v);
  void renew_token();

  // Every few thousand statements, and after a few megabytes of new strings and arrays.
  void tick() {
    if (--ticks_ <= 0 || ctx_.allocated > kMeasureAfterBytes) check_limits();
  }
  static constexpr std::size_t kMeasureAfterBytes = 4u << 20;
  void check_limits();  // the time-out and the memory limit
  void check_time();
  void check_memory();
  [[nodiscard]] std::size_t memory_in_use() const;
  void start_clock(const char* stack_base);
  void check_stack();
  [[nodiscard]] std::size_t max_string() const { return ctx_.max_string_length; }

  Globals g_;
  // Globals that resolve_late made during the current add_code, by folded name and slot.
  std::vector<std::pair<std::string, std::int32_t>> implicit_made_;
  // The code of Execute calls that an error left, kept while the error may point into it.
  std::vector<std::unique_ptr<code::Unit>> failed_units_;
  BuiltinContext ctx_;
  ErrState err_;
  Failure failure_;
  UiHandlers ui_;
  std::unordered_set<Instance*> live_;
  platform::com::ComPtr<platform::com::IDispatch> err_object_;
  platform::com::ComPtr<platform::com::IDispatch> global_object_;  // Me outside a class
  std::shared_ptr<Engine*> token_;  // handed to objects that outlive a reset
  std::chrono::milliseconds timeout_{0};
  bool allow_ui_ = false;
  bool safe_subset_ = false;
  bool shutting_down_ = false;
  bool timed_out_ = false;
  bool out_of_memory_ = false;
  std::size_t max_memory_ = kDefaultMaxMemory;
  std::size_t heap_at_start_ = 0;  // the heap when the clock started
  std::size_t retained_ = 0;       // what earlier runs left in the engine
  int max_depth_ = 2000;
  int depth_ = 0;
  int running_ = 0;
  int ticks_ = 1;
  bool located_ = false;
  const code::Stmt* error_stmt_ = nullptr;
  const code::Procedure* error_proc_ = nullptr;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::duration waited_at_start_{};  // UserWait::total() when the clock started
  const char* stack_base_ = nullptr;
  std::size_t stack_budget_ = 0;
};

}  // namespace script
