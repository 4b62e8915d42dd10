#include "script/interpreter.h"

#include "platform/text.h"
#include "script/compiler.h"
#include "script/objects.h"
#include "script/operators.h"
#include "script/parser.h"
#include "script/user_wait.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TNP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TNP_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef TNP_ADDRESS_SANITIZER
// The sanitizer runtimes of GCC and clang both export it; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace script {

using namespace platform::com;
using code::Expr;
using code::ExprOp;
using code::ExprPtr;
using code::Stmt;
using code::StmtOp;

namespace {

constexpr int kTickBatch = 4096;
constexpr InvokeKind kGet = InvokeKind::PropertyGet;
constexpr InvokeKind kMethod = InvokeKind::Method;

// The value behind a reference; the check is inline, the common case has none.
inline Variant& target_of(Variant& v) { return v.is_byref() ? v.deref() : v; }

// Drops a value whose arrays may nest deeply (a = Array(a) in a loop): destroying such a chain
// the ordinary way recurses once per level and can overflow the stack. Arrays held only here are
// emptied level by level in a loop instead.
void drop(Variant&& v) {
  if (!v.is_array() || v.is_byref()) return;
  std::vector<std::shared_ptr<SafeArray>> queue;
  queue.push_back(v.array_ptr());
  v = Variant();
  while (!queue.empty()) {
    std::shared_ptr<SafeArray> a = std::move(queue.back());
    queue.pop_back();
    // A moved-from Variant keeps its type without an array; one held elsewhere stays.
    if (!a || a.use_count() > 1) continue;
    for (Variant& e : a->data()) {
      if (e.is_array() && !e.is_byref()) {
        queue.push_back(e.array_ptr());
        e = Variant();
      }
    }
  }
}

// Replaces a value so that the old one is released only after the slot holds the new one: a
// Class_Terminate that runs on the release then sees a consistent variable.
void store(Variant& slot, Variant value) {
  Variant old = std::move(slot);
  slot = std::move(value);
  drop(std::move(old));
}

std::string quoted(std::string_view text, std::string_view name) {
  std::string s(text);
  s += ": '";
  s += name;
  s += "'";
  return s;
}

[[noreturn]] void fail(int number) { throw ScriptError(number); }
[[noreturn]] void fail_named(int number, std::string_view name) {
  throw ScriptError(number, quoted(error_text(number), name));
}

std::string line_text(const std::string* source, int line) {
  if (!source || line < 1) return {};
  std::size_t pos = 0;
  for (int l = 1; l < line; ++l) {
    const std::size_t nl = source->find_first_of("\r\n", pos);
    if (nl == std::string::npos) return {};
    pos = nl + ((*source)[nl] == '\r' && nl + 1 < source->size() && (*source)[nl + 1] == '\n' ? 2 : 1);
  }
  const std::size_t end = source->find_first_of("\r\n", pos);
  return source->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::size_t thread_stack_size() {
  thread_local std::size_t size = [] {
    std::size_t s = 1u << 20;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &s);
      pthread_attr_destroy(&attr);
    }
    return s;
  }();
  return size;
}

Instance* our_instance(IDispatch* d, Engine* engine) {
  auto* inst = dynamic_cast<Instance*>(d);
  return inst && inst->engine() == engine ? inst : nullptr;
}

Variant object_value(IDispatch* d) { return Variant::from_dispatch(ComPtr<IDispatch>(d)); }

#ifdef TNP_ADDRESS_SANITIZER
// Under the address sanitizer freed memory stays resident (its quarantine): its allocator tells
// the bytes in use instead.
std::size_t heap_in_use() { return __sanitizer_get_current_allocated_bytes(); }
#else
// The process's resident memory. Read from /proc (a few microseconds, whatever the heap holds),
// through a descriptor each thread keeps open.
std::size_t heap_in_use() {
  thread_local const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[128];
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  buf[n] = 0;
  unsigned long size = 0, resident = 0;
  if (std::sscanf(buf, "%lu %lu", &size, &resident) != 2) return 0;
  static const long page = ::sysconf(_SC_PAGESIZE);
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(page > 0 ? page : 4096);
}
#endif

// The conversion functions, which a statement cannot call ("Call CInt(1)" raises 458).
bool is_conversion(const Builtin& b) {
  static constexpr std::string_view kNames[] = {"cbool", "cbyte", "ccur", "cdate", "cdbl", "cint", "clng", "csng", "cstr"};
  const std::string f = fold_name(b.name);
  return std::find(std::begin(kNames), std::end(kNames), f) != std::end(kNames);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Waits for the user

namespace {
thread_local std::chrono::steady_clock::duration t_waited{};
thread_local std::chrono::steady_clock::time_point t_waiting_since;
thread_local int t_wait_depth = 0;
}  // namespace

UserWait::UserWait() {
  if (t_wait_depth++ == 0) t_waiting_since = std::chrono::steady_clock::now();
}

UserWait::~UserWait() {
  if (--t_wait_depth == 0) t_waited += std::chrono::steady_clock::now() - t_waiting_since;
}

std::chrono::steady_clock::duration UserWait::total() {
  // A wait still open counts up to now, so a time-out checked inside it leaves it out.
  if (t_wait_depth > 0) return t_waited + (std::chrono::steady_clock::now() - t_waiting_since);
  return t_waited;
}

// ---------------------------------------------------------------------------------------------
// Set-up

// An element of an array of Variants takes 48 bytes: 4M elements bound one array to about
// 200 MB, enough for any plugin and far from exhausting the host.
constexpr std::size_t kMaxArrayElements = 4u * 1024 * 1024;

Engine::Engine() {
  renew_token();
  global_object_ = ComPtr<IDispatch>(new GlobalObject);
  ctx_.max_array_elements = std::min(ctx_.max_array_elements, kMaxArrayElements);
}

Engine::~Engine() {
  reset();
  *token_ = nullptr;
}

void Engine::renew_token() {
  if (token_) *token_ = nullptr;
  token_ = std::make_shared<Engine*>(this);
  err_object_ = ComPtr<IDispatch>(new ErrObject(token_));
}

void Engine::start_clock(const char* stack_base) {
  started_ = std::chrono::steady_clock::now();
  waited_at_start_ = UserWait::total();
  out_of_memory_ = false;
  heap_at_start_ = max_memory_ ? heap_in_use() : 0;
  ticks_ = kTickBatch;
  timed_out_ = false;
  depth_ = 0;
  located_ = false;
  stack_base_ = stack_base;
  const std::size_t size = thread_stack_size();
  stack_budget_ = size > (512u << 10) ? size - (384u << 10) : size / 2;
}

Engine::Entry::Entry(Engine& e)
    : engine_(e), located_(e.located_), stmt_(e.error_stmt_), proc_(e.error_proc_) {
  if (e.running_ == 0) e.start_clock(static_cast<const char*>(__builtin_frame_address(0)));
  ++e.running_;
}

Engine::Entry::~Entry() {
  if (--engine_.running_ == 0) engine_.end_of_run();
  engine_.located_ = located_;
  engine_.error_stmt_ = stmt_;
  engine_.error_proc_ = proc_;
}

void Engine::reset() {
  if (running_ == 0 && !g_.variables.empty()) {
    // Global variables go first, while the code still stands, so their objects' Class_Terminate
    // runs as at the end of a script; the time-out bounds it.
    start_clock(static_cast<const char*>(__builtin_frame_address(0)));
    ++running_;
    for (std::size_t i = 0; i < g_.variables.size(); ++i) store(g_.variables[i], Variant());
    --running_;
  }
  shutting_down_ = true;
  // Instances drop their values first, which also breaks reference cycles between them.
  std::vector<std::vector<Variant>> held;
  const std::unordered_set<Instance*> live = std::move(live_);
  live_.clear();
  for (Instance* i : live) held.push_back(i->detach());
  held.clear();
  std::deque<Variant> vars = std::move(g_.variables);
  for (Variant& v : vars) drop(std::move(v));
  vars.clear();
  g_.clear();
  implicit_made_.clear();
  renew_token();
  err_ = {};
  retained_ = 0;
  shutting_down_ = false;
}

void Engine::add_object(const std::string& name, ComPtr<IDispatch> object, bool global_members) {
  const std::string f = fold_name(name);
  if (g_.names.count(f)) throw ScriptFailure(Failure{err::kNameRedefined, std::string(error_text(err::kNameRedefined)), {}, name, 0, 0});
  g_.objects.push_back(AddedObject{name, std::move(object), global_members});
  g_.names[f] = GlobalSymbol{GlobalSymbol::Kind::Object, static_cast<std::int32_t>(g_.objects.size() - 1), {}};
}

template <class F>
void Engine::run_outermost(F&& body, const std::shared_ptr<const std::string>& source) {
  if (running_ == 0) start_clock(static_cast<const char*>(__builtin_frame_address(0)));
  ++running_;
  struct Leave {
    Engine& e;
    ~Leave() {
      if (--e.running_ == 0) e.end_of_run();
    }
  } leave{*this};
  try {
    body();
  } catch (const SyntaxError& e) {
    failure_ = Failure{e.number(), e.description(), "Microsoft VBScript compilation error",
                       line_text(source.get(), e.line()), e.line(), e.column()};
    located_ = false;
    throw ScriptFailure(failure_);
  } catch (const ScriptError& e) {
    fail_at_error_statement(Failure{e.number(), e.description(),
                                    e.source().empty() ? "Microsoft VBScript runtime error" : e.source(), {}, 0, 0},
                            source);
  } catch (const VariantError& e) {
    const int number = error_number_of(e.code());
    failure_ = Failure{number, std::string(error_text(number)), "Microsoft VBScript runtime error", {}, 0, 0};
    located_ = false;
    throw ScriptFailure(failure_);
  } catch (const std::bad_alloc&) {
    failure_ = Failure{err::kOutOfMemory, std::string(error_text(err::kOutOfMemory)),
                       "Microsoft VBScript runtime error", {}, 0, 0};
    located_ = false;
    throw ScriptFailure(failure_);
  } catch (const TimeoutError&) {
    timed_out_failure(source);
  } catch (const MemoryLimitError&) {
    fail_at_error_statement(Failure{err::kOutOfMemory, std::string(error_text(err::kOutOfMemory)),
                                    "Microsoft VBScript runtime error", {}, 0, 0},
                            source);
  } catch (const ScriptFailure&) {
    throw;
  } catch (const std::exception& e) {
    // An added object let a C++ exception through its invoke: the script ends with its text.
    failure_ = Failure{51, std::string(error_text(51)) + ": " + e.what(), "Script host", {}, 0, 0};
    if (located_ && error_stmt_) {
      failure_.line = error_stmt_->line;
      failure_.column = error_stmt_->column;
    }
    located_ = false;
    throw ScriptFailure(failure_);
  }
}

void Engine::timed_out_failure(const std::shared_ptr<const std::string>& source) {
  fail_at_error_statement(Failure{err::kTimedOut,
                                  "The script ran longer than its time-out of " + std::to_string(timeout_.count()) +
                                      " milliseconds and was stopped",
                                  "Script host", {}, 0, 0},
                          source);
}

// Ends the run with `f`, placed at the statement that raised when the run located it.
void Engine::fail_at_error_statement(Failure f, const std::shared_ptr<const std::string>& source) {
  if (located_ && error_stmt_) {
    f.line = error_stmt_->line;
    f.column = error_stmt_->column;
    f.text = line_text(error_proc_ && error_proc_->source ? error_proc_->source.get() : source.get(), f.line);
  }
  located_ = false;
  failure_ = std::move(f);
  throw ScriptFailure(failure_);
}

void Engine::run_unit(code::Unit& unit) {
  std::vector<Variant> locals(static_cast<std::size_t>(unit.main->local_count));
  Frame f{locals.data(), nullptr, unit.main.get(), false};
  exec_block(unit.main->body, f);
}

void Engine::add_code(std::string_view text) {
  auto source = std::make_shared<const std::string>(text);
  const std::size_t made = implicit_made_.size();
  const std::size_t units = g_.units.size();
  // Top-level code runs once: its unit goes when nothing runs any more (its procedures and
  // classes live on in the globals). Until then a failure may still point into it.
  struct Release {
    Engine& e;
    std::size_t units;
    ~Release() {
      if (e.running_ != 0) return;
      e.g_.units.resize(units);
    }
  } release{*this, units};
  try {
    run_outermost([&] {
      ast::Program prog = parse_program(*source);
      CompileScope scope;
      scope.max_string = max_string();
      scope.source = source;
      g_.units.push_back(compile_program(g_, prog, scope));
      run_unit(*g_.units.back());
    }, source);
  } catch (const ScriptFailure&) {
    forget_implicit(made);
    throw;
  }
  if (running_ == 0) implicit_made_.clear();
}

// A failed statement leaves no trace of the names it only looked up: "Note 1" or "nqset.Note 1"
// before the object is added must not turn "Note" or "nqset" into variables that later shadow a
// global member or block AddObject. A variable that received a value stays.
void Engine::forget_implicit(std::size_t from) {
  for (std::size_t i = implicit_made_.size(); i-- > from;) {
    const auto& [name, slot] = implicit_made_[i];
    const auto it = g_.names.find(name);
    if (it == g_.names.end() || it->second.kind != GlobalSymbol::Kind::Variable || it->second.index != slot) continue;
    if (!g_.variables[static_cast<std::size_t>(slot)].is_empty()) continue;
    g_.names.erase(it);
  }
  implicit_made_.resize(from);
  if (running_ == 0) implicit_made_.clear();
}

void Engine::execute_statement(std::string_view text) { add_code(text); }

Variant Engine::eval(std::string_view text) {
  auto source = std::make_shared<const std::string>(text);
  Variant result;
  run_outermost([&] {
    auto tree = parse_expression(*source);
    CompileScope scope;
    scope.max_string = max_string();
    scope.source = source;
    auto e = compile_expression(g_, *tree, scope);
    Frame f{nullptr, nullptr, nullptr, false};
    result = eval(*e, f);
  }, source);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Limits

void Engine::check_limits() {
  ctx_.allocated = 0;
  check_time();
  check_memory();
}

void Engine::check_time() {
  ticks_ = kTickBatch;
  if (timeout_.count() <= 0) return;
  // All the script's time counts, inside added objects too, except waits for the user.
  const auto own = std::chrono::steady_clock::now() - started_ - (UserWait::total() - waited_at_start_);
  if (own > timeout_) {
    timed_out_ = true;
    throw TimeoutError();
  }
}

// The engine's memory: what earlier runs left in it and what this run added to the heap. The
// heap is the process's, so what other threads do meanwhile counts too; the host runs scripts
// on its own thread while the others wait.
std::size_t Engine::memory_in_use() const {
  const std::size_t now = heap_in_use();
  if (now >= heap_at_start_) return retained_ + (now - heap_at_start_);
  return retained_ - std::min(retained_, heap_at_start_ - now);
}

void Engine::check_memory() {
  if (max_memory_ == 0 || memory_in_use() <= max_memory_) return;
  out_of_memory_ = true;
  throw MemoryLimitError();
}

void Engine::end_of_run() {
  failed_units_.clear();
  if (max_memory_) retained_ = memory_in_use();
}

void Engine::check_stack() {
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  if (depth_ >= max_depth_ || (stack_base_ && here < stack_base_ &&
                               static_cast<std::size_t>(stack_base_ - here) > stack_budget_))
    fail(err::kOutOfStackSpace);
}

// ---------------------------------------------------------------------------------------------
// Statements

Engine::Flow Engine::exec_block(const code::Block& block, Frame& f) {
  for (const auto& s : block) {
    const Flow fl = exec(*s, f);
    if (fl != Flow::Normal) return fl;
  }
  return Flow::Normal;
}

void Engine::caught(const ScriptError& e) {
  err_.number = e.number();
  err_.description = e.description();
  err_.source = e.source().empty() ? "Microsoft VBScript runtime error" : e.source();
  err_.help_file = e.help_file();
  err_.help_context = e.help_context();
  located_ = false;
  failed_units_.clear();
}

void Engine::raise_error(std::span<const Variant> args) {
  auto given = [&](std::size_t i) { return i < args.size() && !args[i].deref().is_missing(); };
  if (args.empty()) fail(err::kWrongArgCount);
  if (!given(0)) fail(err::kArgumentNotOptional);
  // Raised here, so numbers beyond what an HRESULT can carry stay whole.
  int number = to_i4(scalar(args[0].deref()));
  // An HRESULT with a VBScript number is raised as that number (&h8007000E is 7); other numbers
  // must fit 16 bits.
  if (number < 0) number = error_number_of(number);
  else if (number == 0 || number > 0xFFFF) fail(err::kInvalidProcedureCall);
  auto text = [&](std::size_t i, const std::string& kept) {
    return given(i) ? to_string(scalar(args[i].deref())) : kept;
  };
  std::string source = text(1, err_.source);
  std::string description = text(2, err_.description);
  std::string help_file = text(3, err_.help_file);
  const int help_context = given(4) ? to_i4(scalar(args[4].deref())) : err_.help_context;
  if (description.empty()) {
    description = std::string(error_text(number));
    if (description.empty()) description = "Unknown runtime error";
  }
  ScriptError e(number, std::move(description), std::move(source));
  e.set_help(std::move(help_file), help_context);
  throw e;
}

Engine::Flow Engine::exec(const Stmt& s, Frame& f) {
  try {
    const Flow fl = exec_inner(s, f);
    // A statement that made much new text or many elements has the memory measured at once.
    if (ctx_.allocated > kMeasureAfterBytes) check_limits();
    return fl;
  } catch (const ScriptError& e) {
    if (!f.resume_next) {
      if (!located_) {
        located_ = true;
        error_stmt_ = &s;
        error_proc_ = f.proc;
      }
      throw;
    }
    caught(e);
    return Flow::Normal;
  } catch (const VariantError& e) {
    ScriptError se(error_number_of(e.code()));
    if (!f.resume_next) {
      if (!located_) {
        located_ = true;
        error_stmt_ = &s;
        error_proc_ = f.proc;
      }
      throw se;
    }
    caught(se);
    return Flow::Normal;
  } catch (const TimeoutError&) {
    if (!located_) {
      located_ = true;
      error_stmt_ = &s;
      error_proc_ = f.proc;
    }
    throw;
  } catch (const MemoryLimitError&) {
    if (!located_) {
      located_ = true;
      error_stmt_ = &s;
      error_proc_ = f.proc;
    }
    throw;
  } catch (const std::bad_alloc&) {
    // The host ran out of memory for this statement: the script sees error 7, the host lives on.
    ScriptError se(err::kOutOfMemory);
    if (!f.resume_next) {
      if (!located_) {
        located_ = true;
        error_stmt_ = &s;
        error_proc_ = f.proc;
      }
      throw se;
    }
    caught(se);
    return Flow::Normal;
  }
}

Engine::Flow Engine::exec_inner(const Stmt& s, Frame& f) {
  switch (s.op) {
    case StmtOp::Eval: {
      const Expr& e = *s.exprs[0];
      if (e.op == ExprOp::Call && e.target->op == ExprOp::Builtin && is_conversion(*e.target->builtin))
        fail(err::kUnsupportedType);  // "Call CInt(1)": a conversion is no procedure
      if (e.op == ExprOp::Call) eval_call(*e.target, e.args, f, false);
      else if (e.op == ExprOp::Member) member_get(e, {}, f, false);
      else (void)eval(e, f);
      return Flow::Normal;
    }
    case StmtOp::Assign:
      assign(*s.exprs[0], eval(*s.exprs[1], f), false, f);
      return Flow::Normal;
    case StmtOp::Set:
      assign(*s.exprs[0], eval(*s.exprs[1], f), true, f);
      return Flow::Normal;
    case StmtOp::Append: {
      Variant tmp;
      const Variant& rhs = eval_ref(*s.exprs[1], f, tmp);
      Variant* target = &this->target(*s.exprs[0], f);
      if (target->type() == VarType::String && rhs.type() == VarType::String) {
        // s = s & "x" grows the text in place instead of copying it every time.
        auto& text = const_cast<std::string&>(target->as_string());
        if (text.size() + rhs.as_string().size() > max_string()) fail(err::kOutOfMemory);
        text += rhs.as_string();
        ctx_.allocated += rhs.as_string().size();
      } else {
        Variant r = op_concat(*target, rhs, max_string());
        store(this->target(*s.exprs[0], f), std::move(r));
      }
      return Flow::Normal;
    }
    case StmtOp::Dim:
      exec_dim(s, f);
      return Flow::Normal;
    case StmtOp::ReDim:
      exec_redim(s, f);
      return Flow::Normal;
    case StmtOp::Erase: {
      Variant* v = &target(*s.exprs[0], f);
      if (!v->is_array()) fail(err::kTypeMismatch);
      if (!s.fixed.empty() && !s.fixed[0] && !fixed_parameter(*s.exprs[0], f)) {
        // Erase frees a dynamic array: it is unallocated again until the next ReDim.
        store(*v, Variant::from_array(std::make_shared<SafeArray>(VarType::Variant, std::vector<SafeArray::Bound>{})));
        return Flow::Normal;
      }
      SafeArray& a = v->as_array_mut();
      for (Variant& x : a.data()) store(x, Variant());
      return Flow::Normal;
    }
    case StmtOp::If: {
      for (std::size_t i = 0; i < s.exprs.size(); ++i) {
        bool take;
        try {
          Variant tmp;
          take = is_true(eval_ref(*s.exprs[i], f, tmp));
        } catch (const ScriptError& e) {
          if (!f.resume_next) throw;
          // Resume Next continues with the statement after the failing one: the Then part.
          caught(e);
          take = true;
        }
        if (take) return exec_block(s.blocks[i], f);
      }
      if (s.has_else) return exec_block(s.blocks.back(), f);
      return Flow::Normal;
    }
    case StmtOp::Select: {
      Variant subject;
      try {
        subject = eval(*s.exprs[0], f);
      } catch (const ScriptError& e) {
        if (!f.resume_next) throw;
        // Resume Next goes on with the next statement: the first Case's.
        caught(e);
        return s.cases.empty() ? Flow::Normal : exec_block(s.cases[0].body, f);
      }
      const unsigned subject_literal = s.exprs[0]->op == ExprOp::Const ? kLeftLiteral : 0;
      for (const code::Case& c : s.cases) {
        bool match = c.is_else;
        try {
        for (const code::CaseTest& t : c.tests) {
          if (match) break;
          Variant tmp;
          const Variant& a = eval_ref(*t.a, f, tmp);
          const unsigned lit = subject_literal | (t.a->op == ExprOp::Const ? kRightLiteral : 0);
          switch (t.form) {
            case ast::CaseValue::Form::Value: match = compare(subject, a, false, lit) == Compare::Equal; break;
            case ast::CaseValue::Form::Range: {
              Variant tmp2;
              const Variant& b = eval_ref(*t.b, f, tmp2);
              const Compare lo = compare(subject, a, false, lit);
              const Compare hi = compare(subject, b, false, subject_literal | (t.b->op == ExprOp::Const ? kRightLiteral : 0));
              match = (lo == Compare::Greater || lo == Compare::Equal) && (hi == Compare::Less || hi == Compare::Equal);
              break;
            }
            case ast::CaseValue::Form::Is: {
              const Compare c2 = compare(subject, a, false, lit);
              if (c2 == Compare::Null) break;
              switch (t.op) {
                case ast::Op::Eq: match = c2 == Compare::Equal; break;
                case ast::Op::Ne: match = c2 != Compare::Equal; break;
                case ast::Op::Lt: match = c2 == Compare::Less; break;
                case ast::Op::Le: match = c2 != Compare::Greater; break;
                case ast::Op::Gt: match = c2 == Compare::Greater; break;
                case ast::Op::Ge: match = c2 != Compare::Less; break;
                default: break;
              }
              break;
            }
          }
        }
        } catch (const ScriptError& e) {
          if (!f.resume_next) throw;
          // A Case whose value fails: Resume Next goes on inside it.
          caught(e);
          match = true;
        }
        if (match) return exec_block(c.body, f);
      }
      return Flow::Normal;
    }
    case StmtOp::For: return exec_for(s, f);
    case StmtOp::ForEach: return exec_for_each(s, f);
    case StmtOp::Do: return exec_do(s, f);
    case StmtOp::While: {
      for (;;) {
        tick();
        if (!condition(*s.exprs[0], f, true)) return Flow::Normal;
        const Flow fl = exec_block(s.blocks[0], f);
        if (fl == Flow::ExitProc || fl == Flow::ExitFor || fl == Flow::ExitDo) return fl;
      }
    }
    case StmtOp::With: {
      Variant v;
      try {
        v = eval(*s.exprs[0], f);
        if (!v.is_object()) fail(err::kObjectRequired);
      } catch (const ScriptError& e) {
        if (!f.resume_next) throw;
        // Resume Next goes on inside the block, with nothing to refer to.
        caught(e);
        v = Variant();
      }
      store(target(*s.exprs[1], f), std::move(v));
      const Flow fl = exec_block(s.blocks[0], f);
      store(target(*s.exprs[1], f), Variant());
      return fl;
    }
    case StmtOp::Exit:
      switch (s.exit_kind) {
        case ast::ExitKind::Do: return Flow::ExitDo;
        case ast::ExitKind::For: return Flow::ExitFor;
        default:
          // Leaving a procedure clears Err, as the documentation of Err.Clear says.
          err_ = {};
          return Flow::ExitProc;
      }
    case StmtOp::OnErrorResume:
      f.resume_next = true;
      err_ = {};
      return Flow::Normal;
    case StmtOp::OnErrorGoto0:
      f.resume_next = false;
      err_ = {};
      return Flow::Normal;
  }
  return Flow::Normal;
}

void Engine::exec_dim(const Stmt& s, Frame& f) {
  for (std::size_t i = 0; i < s.exprs.size(); ++i) {
    Variant* v = &target(*s.exprs[i], f);
    if (v->is_array()) continue;
    std::vector<SafeArray::Bound> bounds;
    std::uint64_t total = 1;
    for (const std::int32_t b : s.bounds[i]) {
      if (b < -1) fail(err::kSubscriptOutOfRange);
      bounds.push_back({0, static_cast<std::uint32_t>(b + 1)});
      total *= static_cast<std::uint64_t>(b + 1);
      if (total > ctx_.max_array_elements) fail(err::kOutOfMemory);
    }
    ctx_.allocated += total * sizeof(Variant);
    // "Dim a()" leaves the array unallocated (no bounds) until ReDim.
    store(*v, Variant::from_array(std::make_shared<SafeArray>(VarType::Variant, std::move(bounds))));
  }
}

void Engine::exec_redim(const Stmt& s, Frame& f) {
  for (std::size_t i = 0; i < s.exprs.size(); ++i) {
    if (s.fixed[i] || fixed_parameter(*s.exprs[i], f)) fail(err::kArrayFixed);  // "Dim a(3)" made a fixed array
    std::vector<SafeArray::Bound> bounds;
    std::uint64_t total = 1;
    for (const auto& b : s.redim_bounds[i]) {
      Variant tmp;
      const std::int32_t upper = to_i4(scalar(eval_ref(*b, f, tmp)));
      if (upper < -1) fail(err::kSubscriptOutOfRange);
      const auto count = static_cast<std::uint64_t>(static_cast<std::int64_t>(upper) + 1);
      total *= count;
      if (total > ctx_.max_array_elements) fail(err::kOutOfMemory);
      bounds.push_back({0, static_cast<std::uint32_t>(count)});
    }
    ctx_.allocated += total * sizeof(Variant);
    Variant* v = &target(*s.exprs[i], f);
    if (s.preserve && v->is_array() && v->as_array().dimensions() != 0) {
      const SafeArray& old = v->as_array();
      if (old.dimensions() != bounds.size()) fail(err::kSubscriptOutOfRange);
      for (std::size_t d = 0; d + 1 < bounds.size(); ++d)
        if (old.bounds()[d].count != bounds[d].count || old.bounds()[d].lower != 0) fail(err::kSubscriptOutOfRange);
      v->as_array_mut().resize_last(bounds.back().count);
      continue;
    }
    store(*v, Variant::from_array(std::make_shared<SafeArray>(VarType::Variant, std::move(bounds))));
  }
}

namespace {

// A number for a For loop bound: texts become Doubles, Empty an Integer 0.
Variant loop_number(Variant v) {
  v = scalar(v);
  switch (v.type()) {
    case VarType::Empty: return Variant::from_i2(0);
    case VarType::Null: throw ScriptError(err::kInvalidUseOfNull);
    case VarType::Bool: return Variant::from_i2(v.as_bool() ? -1 : 0);
    case VarType::String: return Variant::from_r8(to_r8(v));
    case VarType::UI1: case VarType::I2: case VarType::I4: case VarType::R4: case VarType::R8:
    case VarType::Currency: case VarType::Date:
      return v;
    default: throw ScriptError(err::kTypeMismatch);
  }
}

// A procedure's locals: in the call's own native frame for the usual few, no heap allocation.
class LocalSlots {
 public:
  explicit LocalSlots(std::size_t n) : n_(n) {
    if (n > small_.size()) {
      big_.resize(n);
      data_ = big_.data();
    }
  }
  LocalSlots(const LocalSlots&) = delete;
  LocalSlots& operator=(const LocalSlots&) = delete;
  Variant& operator[](std::size_t i) { return data_[i]; }
  Variant* data() { return data_; }
  Variant* begin() { return data_; }
  Variant* end() { return data_ + n_; }

 private:
  std::array<Variant, 8> small_;
  std::vector<Variant> big_;
  Variant* data_ = small_.data();
  std::size_t n_;
};

bool is_small_int(const Variant& v) {
  return v.type() == VarType::I2 || v.type() == VarType::I4 || v.type() == VarType::UI1;
}

std::int64_t int_of(const Variant& v) {
  switch (v.type()) {
    case VarType::I2: return v.as_i2();
    case VarType::I4: return v.as_i4();
    default: return v.as_ui1();
  }
}

}  // namespace

bool Engine::condition(const Expr& e, Frame& f, bool on_error) {
  try {
    Variant tmp;
    return is_true(eval_ref(e, f, tmp));
  } catch (const ScriptError& err) {
    if (!f.resume_next) throw;
    caught(err);
    return on_error;
  }
}

// A loop header that failed under On Error Resume Next: the next statement is the first of the
// body, which runs once; Next then fails with `next_error` (For 92, For Each 451).
Engine::Flow Engine::failed_header(const ScriptError& e, const Stmt& s, Frame& f, int next_error) {
  caught(e);
  const Flow fl = exec_block(s.blocks[0], f);
  if (fl == Flow::ExitFor) return Flow::Normal;
  if (fl != Flow::Normal) return fl;
  caught(ScriptError(next_error));
  return Flow::Normal;
}

bool Engine::fixed_parameter(const Expr& e, const Frame& f) const {
  return e.op == ExprOp::Local && e.slot < 64 && ((f.fixed_params >> e.slot) & 1u);
}

Engine::Flow Engine::exec_for(const Stmt& s, Frame& f) {
  const Expr& var = *s.exprs[0];
  Variant from, to, step;
  try {
    from = loop_number(eval(*s.exprs[1], f));
    to = loop_number(eval(*s.exprs[2], f));
    step = s.exprs.size() > 3 ? loop_number(eval(*s.exprs[3], f)) : Variant::from_i2(1);
  } catch (const ScriptError& e) {
    if (!f.resume_next) throw;
    return failed_header(e, s, f, err::kForLoopNotInitialized);
  }
  if (is_small_int(from) && is_small_int(to) && is_small_int(step)) {
    const bool wide = from.type() == VarType::I4 || to.type() == VarType::I4 || step.type() == VarType::I4;
    const std::int64_t end = int_of(to), inc = int_of(step);
    std::int64_t i = int_of(from);
    auto put = [&](std::int64_t x) {
      if (!wide && x >= -32768 && x <= 32767) return Variant::from_i2(static_cast<std::int16_t>(x));
      if (x >= INT32_MIN && x <= INT32_MAX) return Variant::from_i4(static_cast<std::int32_t>(x));
      return Variant::from_r8(static_cast<double>(x));
    };
    store(target(var, f), put(i));
    for (;;) {
      if (inc >= 0 ? i > end : i < end) return Flow::Normal;
      tick();
      const Flow fl = exec_block(s.blocks[0], f);
      if (fl == Flow::ExitFor) return Flow::Normal;
      if (fl == Flow::ExitProc || fl == Flow::ExitDo) return fl;
      Variant* v = &target(var, f);
      if (!is_small_int(*v)) {
        // The body changed the counter's type: go on with the general rules.
        from = op_add(*v, step);
        store(*v, from);
        break;
      }
      i = int_of(*v) + inc;
      if (i < INT32_MIN || i > INT32_MAX) fail(err::kOverflow);
      store(*v, put(i));
    }
  } else {
    store(target(var, f), from);
  }
  const bool up = compare(step, Variant::from_i2(0)) != Compare::Less;
  for (;;) {
    Variant* v = &target(var, f);
    const Compare c = compare(*v, to);
    if (up ? c == Compare::Greater : c == Compare::Less) return Flow::Normal;
    tick();
    const Flow fl = exec_block(s.blocks[0], f);
    if (fl == Flow::ExitFor) return Flow::Normal;
    if (fl == Flow::ExitProc || fl == Flow::ExitDo) return fl;
    v = &target(var, f);
    store(*v, op_add(*v, step));
  }
}

Engine::Flow Engine::exec_for_each(const Stmt& s, Frame& f) {
  std::shared_ptr<SafeArray> items;
  bool collection = false;
  try {
    items = for_each_items(s, f, collection);
  } catch (const ScriptError& e) {
    if (!f.resume_next) throw;
    return failed_header(e, s, f, err::kNotACollection);
  }
  const Expr& var = *s.exprs[0];
  for (std::size_t i = 0; i < items->size(); ++i) {
    tick();
    store(target(var, f), items->data()[i]);
    const Flow fl = exec_block(s.blocks[0], f);
    if (fl == Flow::ExitFor) return Flow::Normal;
    if (fl == Flow::ExitProc || fl == Flow::ExitDo) return fl;
  }
  // After the last element of a collection the variable is Empty; after an array's it keeps it.
  if (collection) store(target(var, f), Variant());
  return Flow::Normal;
}

std::shared_ptr<SafeArray> Engine::for_each_items(const Stmt& s, Frame& f, bool& collection) {
  Variant coll = eval(*s.exprs[1], f);
  std::shared_ptr<SafeArray> items;
  if (coll.is_array()) {
    items = coll.array_ptr();
  } else if (coll.type() == VarType::Dispatch) {
    if (!coll.as_dispatch()) fail(err::kObjectRequired);
    // Enumeration convention of our COM layer: a collection answers a property get of
    // DISPID_NEWENUM (-4) with a SafeArray that holds its elements in enumeration order (a
    // Dictionary its keys, a Matches collection its Match objects). The loop walks a snapshot,
    // so changing the collection inside the loop neither skips nor repeats elements.
    Variant list;
    try {
      std::vector<Variant> none;
      list = invoke_external(coll.as_dispatch().get(), DISPID_NEWENUM, kGet, none);
    } catch (const ScriptError& e) {
      if (e.number() == err::kNoSuchMember) fail(err::kNotACollection);
      throw;
    }
    if (!list.is_array()) fail(err::kNotACollection);
    items = list.array_ptr();
    collection = true;
  } else {
    fail(err::kNotACollection);
  }
  return items;
}

Engine::Flow Engine::exec_do(const Stmt& s, Frame& f) {
  using ast::LoopKind;
  // Under Resume Next a failing condition goes on with the next statement: into the body when
  // it stands at Do, after the loop when it stands at Loop.
  auto go_on = [&](bool until, bool on_error) {
    try {
      Variant tmp;
      return is_true(eval_ref(*s.exprs[0], f, tmp)) != until;
    } catch (const ScriptError& e) {
      if (!f.resume_next) throw;
      caught(e);
      return on_error;
    }
  };
  for (;;) {
    tick();
    if (s.loop_kind == LoopKind::PreWhile && !go_on(false, true)) return Flow::Normal;
    if (s.loop_kind == LoopKind::PreUntil && !go_on(true, true)) return Flow::Normal;
    const Flow fl = exec_block(s.blocks[0], f);
    if (fl == Flow::ExitDo) return Flow::Normal;
    if (fl == Flow::ExitProc || fl == Flow::ExitFor) return fl;
    if (s.loop_kind == LoopKind::PostWhile && !go_on(false, false)) return Flow::Normal;
    if (s.loop_kind == LoopKind::PostUntil && !go_on(true, false)) return Flow::Normal;
  }
}

// ---------------------------------------------------------------------------------------------
// Variables and assignment

void Engine::resolve_late(Expr& e) {
  if (e.op != ExprOp::Late) return;
  const std::string f = fold_name(e.name);
  if (auto r = g_.lookup(f)) {
    e.op = r->op;
    e.slot = r->slot;
    e.dispid = r->dispid;
    e.builtin = r->builtin;
    e.intrinsic = r->intrinsic;
    e.value = std::move(r->value);
    return;
  }
  if (e.option_explicit) fail_named(err::kVariableUndefined, e.name);
  if (e.slot >= 0) {
    e.op = ExprOp::Local;
    return;
  }
  if (const auto it = g_.names.find(f); it != g_.names.end() && it->second.kind == GlobalSymbol::Kind::Class)
    fail_named(err::kTypeMismatch, e.name);  // a class name is no global variable
  e.slot = g_.add_variable(f);
  e.op = ExprOp::Global;
  implicit_made_.emplace_back(f, e.slot);
}

Variant* Engine::variable(const Expr& e, Frame& f) {
  switch (e.op) {
    case ExprOp::Local: return &target_of(f.locals[e.slot]);
    case ExprOp::Global: return &target_of(g_.variables[static_cast<std::size_t>(e.slot)]);
    case ExprOp::Field:
      if (!f.me || static_cast<std::size_t>(e.slot) >= f.me->fields().size()) fail(err::kObjectRequired);
      return &target_of(f.me->fields()[static_cast<std::size_t>(e.slot)]);
    case ExprOp::Late:
      resolve_late(const_cast<Expr&>(e));
      if (e.op == ExprOp::Late) return nullptr;
      return variable(e, f);
    default:
      return nullptr;
  }
}

Variant& Engine::target(const Expr& e, Frame& f) {
  Variant* v = variable(e, f);
  // A name that means a procedure, a built-in or an object cannot take a value.
  if (!v) fail_named(err::kIllegalAssignment, e.name);
  return *v;
}

Variant Engine::let_value(Variant v) {
  if (v.is_object()) return scalar(v);
  return v;
}

bool Engine::is_added_object(IDispatch* d) const {
  for (const AddedObject& o : g_.objects)
    if (o.object.get() == d) return true;
  return false;
}

void Engine::assign(const Expr& target, Variant value, bool is_set, Frame& f) {
  if (is_set) {
    if (!value.is_object()) fail(err::kObjectRequired);
  }
  switch (target.op) {
    case ExprOp::Late:
      resolve_late(const_cast<Expr&>(target));
      return assign(target, std::move(value), is_set, f);
    case ExprOp::Local:
    case ExprOp::Global:
    case ExprOp::Field:
      store(this->target(target, f), is_set ? std::move(value) : let_value(std::move(value)));
      return;
    case ExprOp::Member:
    case ExprOp::Call:
    case ExprOp::Method:
    case ExprOp::ObjectMember:
      break;
    default:
      fail(err::kIllegalAssignment);
  }
  // Member and element assignment: find the object or array and the arguments.
  const Expr* callee = &target;
  std::span<const ExprPtr> args;
  if (target.op == ExprOp::Call) {
    callee = target.target.get();
    args = target.args;
    if (callee->op == ExprOp::Late) resolve_late(const_cast<Expr&>(*callee));
  }
  const InvokeKind put = is_set ? InvokeKind::PropertyPutRef : InvokeKind::PropertyPut;
  auto put_instance = [&](Instance& inst, std::int32_t member) {
    std::vector<Variant> vals;
    for (const auto& a : args) vals.push_back(a ? eval(*a, f) : Variant::missing());
    vals.push_back(std::move(value));
    invoke_member(inst, member, put, vals);
  };
  switch (callee->op) {
    case ExprOp::Call:
    case ExprOp::Local:
    case ExprOp::Global:
    case ExprOp::Field: {
      // "x(0)(1) = 5" assigns into the array that x(0) holds.
      std::vector<std::shared_ptr<SafeArray>> keep;
      const bool nested = callee->op == ExprOp::Call;
      Variant* v = nested ? element(*callee, f, keep) : variable(*callee, f);
      if (!v) fail(err::kIllegalAssignment);
      if (v->is_array()) {
        Subscripts subscripts;
        const std::span<const std::int32_t> idx = indices(args, f, subscripts);
        Variant stored = is_set ? std::move(value) : let_value(std::move(value));
        if (!nested) v = variable(*callee, f);
        if (!v->is_array()) fail(err::kTypeMismatch);
        SafeArray& arr = v->as_array_mut();
        // A typed array (Byte() from a binary registry value, String() ...) keeps its type.
        if (arr.element_type() != VarType::Variant && !stored.is_object()) {
          try {
            stored = change_type(stored, arr.element_type());
          } catch (const VariantError& e) {
            throw_variant_error(e);
          }
        }
        try {
          store(arr.at(idx), std::move(stored));
        } catch (const VariantError&) {
          fail(err::kSubscriptOutOfRange);
        }
        return;
      }
      if (v->type() == VarType::Dispatch && v->as_dispatch()) {
        const ComPtr<IDispatch> d = v->as_dispatch();
        if (Instance* inst = our_instance(d.get(), this)) {
          if (inst->cls()->default_member < 0) fail(err::kNoSuchMember);
          put_instance(*inst, inst->cls()->default_member);
          return;
        }
        std::vector<Variant> vals = external_args(args, f);
        vals.push_back(std::move(value));
        invoke_external(d.get(), DISPID_VALUE, put, vals);
        return;
      }
      fail_named(err::kTypeMismatch, callee->name);
    }
    case ExprOp::Method:
      put_instance(*f.me, callee->slot);
      return;
    case ExprOp::ObjectMember: {
      std::vector<Variant> vals = external_args(args, f);
      vals.push_back(std::move(value));
      invoke_external(g_.objects[callee->slot].object.get(), callee->dispid, put, vals);
      return;
    }
    case ExprOp::Member: {
      const Expr& m = *callee;
      if (m.target->op == ExprOp::ErrObject) {
        DispId id;
        if (failed(err_object_->get_id_of_name(m.name, &id))) fail(err::kNoSuchMember);
        std::vector<Variant> vals{std::move(value)};
        invoke_external(err_object_.get(), id, put, vals);
        return;
      }
      Variant tmp;
      const Variant& objv = eval_ref(*m.target, f, tmp);
      if (!objv.is_object()) fail_named(err::kObjectRequired, m.target->name.empty() ? m.name : m.target->name);
      // A member of Nothing: "Object required", as for any value that is no object.
      if (objv.type() != VarType::Dispatch || !objv.as_dispatch()) fail(err::kObjectRequired);
      const ComPtr<IDispatch> d = objv.as_dispatch();
      if (Instance* inst = our_instance(d.get(), this)) {
        std::int32_t member;
        if (m.cached_class == inst->cls()) {
          member = m.cached_member;
        } else {
          const code::ClassMember* cm = inst->cls()->find(fold_name(m.name));
          if (!cm || (!cm->is_public && !(f.me && f.me->cls() == inst->cls()) && !cm->let && !cm->set))
            fail(err::kNoSuchMember);
          member = static_cast<std::int32_t>(cm - inst->cls()->members.data());
          const_cast<Expr&>(m).cached_class = inst->cls();
          const_cast<Expr&>(m).cached_member = member;
        }
        put_instance(*inst, member);
        return;
      }
      DispId id;
      if (failed(d->get_id_of_name(m.name, &id))) fail(err::kNoSuchMember);
      std::vector<Variant> vals = external_args(args, f);
      vals.push_back(is_set ? std::move(value) : let_value(std::move(value)));
      invoke_external(d.get(), id, put, vals);
      return;
    }
    default:
      fail(err::kIllegalAssignment);
  }
}

// The element that an indexing expression "a(i)" or "a(i)(j)" names, for assigning into it;
// null when `e` does not index a variable's array. `keep` holds the arrays on the way, so the
// element stays valid while the rest of the statement runs.
Variant* Engine::element(const Expr& e, Frame& f, std::vector<std::shared_ptr<SafeArray>>& keep) {
  const bool nested = e.target->op == ExprOp::Call;
  Variant* base = nested ? element(*e.target, f, keep) : variable(*e.target, f);
  if (!base || !base->is_array() || e.args.empty()) return nullptr;
  Subscripts subscripts;
  const std::span<const std::int32_t> idx = indices(e.args, f, subscripts);
  if (!nested) base = variable(*e.target, f);
  if (!base || !base->is_array()) fail(err::kTypeMismatch);
  SafeArray& a = base->as_array_mut();
  keep.push_back(base->array_ptr());
  if (idx.size() != a.dimensions()) fail(err::kSubscriptOutOfRange);
  try {
    return &a.at(idx);
  } catch (const VariantError&) {
    fail(err::kSubscriptOutOfRange);
  }
}

// ---------------------------------------------------------------------------------------------
// Expressions

const Variant& Engine::eval_ref(const Expr& e, Frame& f, Variant& tmp) {
  switch (e.op) {
    case ExprOp::Const: return e.value;
    case ExprOp::Local: return target_of(f.locals[e.slot]);
    case ExprOp::Global: return target_of(g_.variables[static_cast<std::size_t>(e.slot)]);
    default:
      tmp = eval(e, f);
      return tmp;
  }
}

Variant Engine::eval(const Expr& e, Frame& f) {
  switch (e.op) {
    case ExprOp::Const: return e.value;
    case ExprOp::Local: return target_of(f.locals[e.slot]);
    case ExprOp::Global: return target_of(g_.variables[static_cast<std::size_t>(e.slot)]);
    case ExprOp::Field: return *variable(e, f);
    case ExprOp::Late:
      resolve_late(const_cast<Expr&>(e));
      return eval(e, f);
    case ExprOp::Proc:
    case ExprOp::Method:
    case ExprOp::Builtin:
    case ExprOp::Intrinsic:
    case ExprOp::ObjectMember: {
      // A procedure named without parentheses is called.
      return eval_call(e, {}, f, true);
    }
    case ExprOp::Object: return Variant::from_dispatch(g_.objects[e.slot].object);
    case ExprOp::ErrObject: return Variant::from_dispatch(err_object_);
    case ExprOp::Me: return f.me ? object_value(f.me) : Variant::from_dispatch(global_object_);
    case ExprOp::Raise: fail(e.slot);
    case ExprOp::Nothing: return Variant::from_dispatch(nullptr);
    case ExprOp::New: return eval_new(e);
    case ExprOp::Unary: {
      Variant tmp;
      const Variant& a = eval_ref(*e.args[0], f, tmp);
      switch (e.binop) {
        case ast::Op::Neg: return op_neg(a);
        case ast::Op::Not: return op_not(a);
        default:
          return a;  // "+o" is the object itself
      }
    }
    case ExprOp::Binary: return eval_binary(e, f);
    case ExprOp::Call: return eval_call(*e.target, e.args, f, true);
    case ExprOp::Member: return member_get(e, {}, f, true);
    case ExprOp::Paren: return eval(*e.args[0], f);
  }
  return {};
}

// Integer and Long arithmetic and comparisons, the common case in loops, computed without
// temporary Variants. Applies to trees of constants, variables and one-dimensional array
// elements that hold Integers or Longs, joined by + - * Mod; every step has the type the general
// rules give it (Integer, widened to Long). A step that would leave them (a Double result, a
// division by zero, a subscript out of range) answers false, and the general rules run instead:
// such trees run no code and change nothing, so evaluating them again is safe.
bool Engine::int_tree(const Expr& e, Frame& f, IntValue& out) {
  auto leaf = [&out](const Variant& v) {
    switch (v.type()) {
      case VarType::I2: out = {v.as_i2(), false}; return true;
      case VarType::I4: out = {v.as_i4(), true}; return true;
      default: return false;
    }
  };
  switch (e.op) {
    case ExprOp::Const: return leaf(e.value);
    case ExprOp::Local: return leaf(target_of(f.locals[e.slot]));
    case ExprOp::Global: return leaf(target_of(g_.variables[static_cast<std::size_t>(e.slot)]));
    case ExprOp::Call: {
      if (e.args.size() != 1 || !e.args[0]) return false;
      const Expr& t = *e.target;
      const Variant* arr;
      if (t.op == ExprOp::Local) arr = &target_of(f.locals[t.slot]);
      else if (t.op == ExprOp::Global) arr = &target_of(g_.variables[static_cast<std::size_t>(t.slot)]);
      else return false;
      if (!arr->is_array()) return false;
      IntValue i;
      if (!int_tree(*e.args[0], f, i)) return false;
      const SafeArray& a = arr->as_array();
      if (a.dimensions() != 1) return false;
      const std::int32_t idx[1] = {static_cast<std::int32_t>(i.value)};
      try {
        return leaf(a.at(idx));
      } catch (const VariantError&) {
        return false;
      }
    }
    case ExprOp::Binary: {
      const ast::Op op = e.binop;
      if (op != ast::Op::Add && op != ast::Op::Sub && op != ast::Op::Mul && op != ast::Op::Mod) return false;
      IntValue l, r;
      if (!int_tree(*e.args[0], f, l) || !int_tree(*e.args[1], f, r)) return false;
      std::int64_t x;
      switch (op) {
        case ast::Op::Add: x = l.value + r.value; break;
        case ast::Op::Sub: x = l.value - r.value; break;
        case ast::Op::Mul: x = l.value * r.value; break;
        default:
          if (r.value == 0) return false;
          x = l.value % r.value;
      }
      const bool wide = l.wide || r.wide || x < -32768 || x > 32767;
      if (x < INT32_MIN || x > INT32_MAX) return false;
      out = {x, wide};
      return true;
    }
    case ExprOp::Paren: return int_tree(*e.args[0], f, out);
    case ExprOp::Unary: {
      if (e.binop != ast::Op::Neg) return false;
      IntValue v;
      if (!int_tree(*e.args[0], f, v) || v.value == INT32_MIN) return false;
      out = {-v.value, v.wide || v.value == -32768};
      return true;
    }
    default: return false;
  }
}

Variant Engine::eval_binary(const Expr& e, Frame& f) {
  {
    const ast::Op op = e.binop;
    IntValue l, r;
    if (op == ast::Op::Add || op == ast::Op::Sub || op == ast::Op::Mul || op == ast::Op::Mod) {
      if (int_tree(e, f, l))
        return l.wide ? Variant::from_i4(static_cast<std::int32_t>(l.value))
                      : Variant::from_i2(static_cast<std::int16_t>(l.value));
    } else if (op == ast::Op::Eq || op == ast::Op::Ne || op == ast::Op::Lt || op == ast::Op::Le ||
               op == ast::Op::Gt || op == ast::Op::Ge) {
      if (int_tree(*e.args[0], f, l) && int_tree(*e.args[1], f, r)) {
        switch (op) {
          case ast::Op::Eq: return Variant::from_bool(l.value == r.value);
          case ast::Op::Ne: return Variant::from_bool(l.value != r.value);
          case ast::Op::Lt: return Variant::from_bool(l.value < r.value);
          case ast::Op::Le: return Variant::from_bool(l.value <= r.value);
          case ast::Op::Gt: return Variant::from_bool(l.value > r.value);
          default: return Variant::from_bool(l.value >= r.value);
        }
      }
    }
  }
  Variant t1, t2;
  const Expr& le = *e.args[0];
  const Expr& re = *e.args[1];
  // The left operand may be read in place only when the right one cannot change it.
  const bool simple_right = re.op == ExprOp::Const || re.op == ExprOp::Local || re.op == ExprOp::Global;
  const Variant& a = simple_right ? eval_ref(le, f, t1) : (t1 = eval(le, f), t1);
  const Variant& b = eval_ref(re, f, t2);
  // A literal on one side decides how a string compares with a number.
  const unsigned literals = (le.op == ExprOp::Const ? kLeftLiteral : 0u) | (re.op == ExprOp::Const ? kRightLiteral : 0u);
  Variant r = binary_operation(e.binop, a, b, max_string(), literals);
  if (e.binop == ast::Op::Concat && r.type() == VarType::String) ctx_.allocated += r.as_string().size();
  return r;
}

Variant Engine::eval_new(const Expr& e) {
  if (e.slot < 0) {
    const std::string f = fold_name(e.name);
    if (f == "regexp") return Variant::from_dispatch(make_regexp());
    const auto it = g_.names.find(f);
    if (it == g_.names.end() || it->second.kind != GlobalSymbol::Kind::Class) fail_named(err::kClassNotDefined, e.name);
    const_cast<Expr&>(e).slot = it->second.index;
  }
  const code::ClassInfo* cls = g_.classes[static_cast<std::size_t>(e.slot)].get();
  ComPtr<Instance> inst = Instance::create(this, cls);
  live_.insert(inst.get());
  if (cls->initialize) {
    std::vector<Variant> none;
    call_procedure(*cls->initialize, none, inst.get());
  }
  return Variant::from_dispatch(ComPtr<IDispatch>(inst));
}

std::span<const std::int32_t> Engine::indices(std::span<const ExprPtr> args, Frame& f, Subscripts& out) {
  std::int32_t* idx = out.small.data();
  if (args.size() > out.small.size()) {
    out.big.resize(args.size());
    idx = out.big.data();
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i]) fail(err::kSubscriptOutOfRange);
    Variant tmp;
    const Variant& v = eval_ref(*args[i], f, tmp);
    if (v.type() == VarType::I2) idx[i] = v.as_i2();
    else if (v.type() == VarType::I4) idx[i] = v.as_i4();
    else idx[i] = to_i4(scalar(v));
  }
  return {idx, args.size()};
}

std::vector<std::int32_t> Engine::indices(std::span<const ExprPtr> args, Frame& f) {
  Subscripts s;
  const std::span<const std::int32_t> idx = indices(args, f, s);
  return {idx.begin(), idx.end()};
}

Variant Engine::index_array(const Variant& array, std::span<const ExprPtr> args, Frame& f) {
  const std::shared_ptr<SafeArray> keep = array.array_ptr();
  Subscripts subscripts;
  const std::span<const std::int32_t> idx = indices(args, f, subscripts);
  if (idx.size() != keep->dimensions()) fail(err::kSubscriptOutOfRange);
  try {
    return keep->at(idx);
  } catch (const VariantError&) {
    fail(err::kSubscriptOutOfRange);
  }
}

Variant Engine::value_call(const Variant& callee, std::span<const ExprPtr> args, Frame& f, const Expr& site,
                           bool call_default) {
  if (callee.is_array()) {
    if (args.empty()) return callee;
    return index_array(callee, args, f);
  }
  if (callee.type() == VarType::Dispatch && callee.as_dispatch()) {
    if (args.empty() && !call_default) return callee;
    const ComPtr<IDispatch> d = callee.as_dispatch();
    if (Instance* inst = our_instance(d.get(), this)) {
      const std::int32_t m = inst->cls()->default_member;
      if (m < 0) fail(err::kNoSuchMember);
      const code::ClassMember& cm = inst->cls()->members[static_cast<std::size_t>(m)];
      const code::Procedure* p = cm.method ? cm.method : cm.get;
      if (!p) fail(err::kNoSuchMember);
      return call_script(*p, args, f, inst);
    }
    std::vector<Variant> vals = external_args(args, f);
    return invoke_external(d.get(), DISPID_VALUE, kMethod, vals);
  }
  if (args.empty()) return callee;
  fail_named(err::kTypeMismatch, site.name.empty() ? std::string_view("") : std::string_view(site.name));
}

Variant Engine::eval_call(const Expr& t, std::span<const ExprPtr> args, Frame& f, bool want_value) {
  switch (t.op) {
    case ExprOp::Late:
      resolve_late(const_cast<Expr&>(t));
      return eval_call(t, args, f, want_value);
    case ExprOp::Proc: return call_script(*g_.procedures[static_cast<std::size_t>(t.slot)], args, f, nullptr);
    case ExprOp::Method: {
      const code::ClassMember& m = f.me->cls()->members[static_cast<std::size_t>(t.slot)];
      const code::Procedure* p = m.method ? m.method : m.get;
      if (!p) fail(err::kNoSuchMember);
      if (p->param_count() == 0 && !args.empty()) return value_call(call_script(*p, {}, f, f.me), args, f, t);
      return call_script(*p, args, f, f.me);
    }
    case ExprOp::Builtin: return call_builtin(*t.builtin, args, f);
    case ExprOp::Intrinsic: return eval_intrinsic(t, f, args);
    case ExprOp::ObjectMember: {
      std::vector<Variant> vals = external_args(args, f);
      return invoke_external(g_.objects[static_cast<std::size_t>(t.slot)].object.get(), t.dispid,
                             args.empty() && !want_value ? kMethod : (args.empty() ? kGet : kMethod), vals);
    }
    case ExprOp::Member: return member_get(t, args, f, true);
    case ExprOp::Local:
    case ExprOp::Global:
    case ExprOp::Field: {
      const Variant* v = variable(t, f);
      // "Name" as a statement calls it: a variable that holds no object is no procedure.
      if (!want_value && !v->is_object()) fail_named(err::kTypeMismatch, t.name);
      if (v->is_array() && !args.empty()) return index_array(*v, args, f);
      const Variant callee = *v;
      // "o" and "Call r()" as statements call the object's default member (a GetRef's procedure).
      return value_call(callee, args, f, t, !want_value);
    }
    default: {
      const Variant callee = eval(t, f);
      return value_call(callee, args, f, t);
    }
  }
}

Variant Engine::member_get(const Expr& m, std::span<const ExprPtr> args, Frame& f, bool) {
  if (m.target->op == ExprOp::ErrObject) {
    auto& site = const_cast<Expr&>(m);
    if (site.cached_member < 0) {
      DispId id;
      if (failed(err_object_->get_id_of_name(m.name, &id))) fail(err::kNoSuchMember);
      site.cached_member = id;
    }
    std::vector<Variant> vals;
    for (const auto& a : args) vals.push_back(a ? eval(*a, f) : Variant::missing());
    if (site.cached_member == ErrObject::kRaise) raise_error(vals);
    return invoke_external(err_object_.get(), site.cached_member, kMethod, vals);
  }
  Variant tmp;
  const Variant& objv = eval_ref(*m.target, f, tmp);
  if (!objv.is_object()) fail_named(err::kObjectRequired, m.target->name.empty() ? m.name : m.target->name);
  if (objv.type() != VarType::Dispatch) fail(err::kNoSuchMember);
  if (!objv.as_dispatch()) fail(err::kObjectRequired);
  const ComPtr<IDispatch> d = objv.as_dispatch();
  auto& site = const_cast<Expr&>(m);
  if (Instance* inst = our_instance(d.get(), this)) {
    std::int32_t member;
    if (site.cached_class == inst->cls()) {
      member = site.cached_member;
    } else {
      const code::ClassMember* cm = inst->cls()->find(fold_name(m.name));
      if (!cm) fail(err::kNoSuchMember);
      member = static_cast<std::int32_t>(cm - inst->cls()->members.data());
      site.cached_class = inst->cls();
      site.cached_member = member;
    }
    const code::ClassMember& cm = inst->cls()->members[static_cast<std::size_t>(member)];
    if (!cm.is_public && !(f.me && f.me->cls() == inst->cls())) fail(err::kNoSuchMember);
    if (cm.field >= 0) {
      const Variant v = inst->fields()[static_cast<std::size_t>(cm.field)];
      return value_call(v, args, f, m);
    }
    const code::Procedure* p = cm.method ? cm.method : cm.get;
    if (!p) fail(err::kNoSuchMember);
    if (p->param_count() == 0 && !args.empty()) {
      // o.Items(0) where Items takes no arguments indexes what Items answers.
      const Variant v = call_script(*p, {}, f, inst);
      return value_call(v, args, f, m);
    }
    return call_script(*p, args, f, inst);
  }
  const bool added = site.cached_object == d.get() || is_added_object(d.get());
  DispId id;
  if (added && site.cached_object == d.get()) {
    id = site.cached_dispid;
  } else {
    if (failed(d->get_id_of_name(m.name, &id))) fail(err::kNoSuchMember);
    if (added) {
      site.cached_object = d.get();
      site.cached_dispid = id;
    }
  }
  std::vector<Variant> vals = external_args(args, f);
  if (args.empty()) return invoke_external(d.get(), id, kGet, vals);
  try {
    return invoke_external(d.get(), id, kMethod, vals);
  } catch (const ScriptError& e) {
    if (e.number() != err::kWrongArgCount) throw;
  }
  // A property without arguments, then its value indexed: m.SubMatches(0).
  std::vector<Variant> none;
  const Variant v = invoke_external(d.get(), id, kGet, none);
  if (v.is_array()) return index_array(v, args, f);
  if (v.type() != VarType::Dispatch || !v.as_dispatch()) fail_named(err::kWrongArgCount, m.name);
  return invoke_external(v.as_dispatch().get(), DISPID_VALUE, kGet, vals);
}

// ---------------------------------------------------------------------------------------------
// Calls

std::vector<Variant> Engine::external_args(std::span<const ExprPtr> args, Frame& f) {
  std::vector<Variant> vals;
  vals.reserve(args.size());
  for (const auto& a : args) {
    if (!a) {
      vals.push_back(Variant::missing());
      continue;
    }
    // A variable goes by reference, so the callee can write to it.
    if (Variant* v = variable(*a, f)) vals.push_back(Variant::by_ref(v));
    else vals.push_back(eval(*a, f));
  }
  return vals;
}

Variant Engine::invoke_external(IDispatch* disp, DispId id, InvokeKind kind, std::span<Variant> args) {
  Variant result;
  clear_error_info();
  HRESULT hr = disp->invoke(id, kind, args, &result);
  if (hr == DISP_E_MEMBERNOTFOUND && (kind == kGet || kind == kMethod)) {
    // Properties and methods without arguments answer either way in VBScript.
    clear_error_info();
    hr = disp->invoke(id, kind == kGet ? kMethod : kGet, args, &result);
  }
  if (timed_out_) throw TimeoutError();
  if (out_of_memory_) throw MemoryLimitError();
  // A call may take long (a file search): the clock is read after each one, not only every few
  // thousand statements.
  if (timeout_.count() > 0) check_time();
  if (failed(hr)) {
    const auto info = take_error_info();
    const int number = error_number_of(hr);
    std::string description = info ? info->description : std::string();
    if (description.empty()) description = std::string(error_text(number));
    throw ScriptError(number, std::move(description), info ? info->source : std::string());
  }
  if (result.is_byref()) return result.deref();
  return result;
}

Variant Engine::call_builtin(const Builtin& b, std::span<const ExprPtr> args, Frame& f) {
  if (args.size() < b.min_args || (b.max_args != kAnyNumberOfArgs && args.size() > b.max_args))
    fail_named(err::kWrongArgCount, b.name);
  std::array<Variant, 8> small;
  std::vector<Variant> big;
  Variant* vals = small.data();
  if (args.size() > small.size()) {
    big.resize(args.size());
    vals = big.data();
  }
  // A variable's text is lent to the built-in, not copied (Len(s) on a long text would copy it
  // on every call): it moves into the argument and back after the call. Variables are read
  // where they stand while the arguments after them run no code; an argument that may run code
  // (a call, an object's default value) first takes copies of the variables before it.
  std::array<Variant*, 8> lent_small{};
  std::vector<Variant*> lent_big;
  Variant** from = lent_small.data();
  if (args.size() > lent_small.size()) {
    lent_big.assign(args.size(), nullptr);
    from = lent_big.data();
  }
  auto copy_pending = [&](std::size_t upto) {
    for (std::size_t j = 0; j < upto; ++j)
      if (from[j]) {
        vals[j] = *from[j];
        from[j] = nullptr;
      }
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i]) {
      vals[i] = Variant::missing();
      continue;
    }
    const Expr& a = *args[i];
    if (a.op == ExprOp::Local || a.op == ExprOp::Global) {
      from[i] = variable(a, f);
      continue;
    }
    if (!runs_no_code(a, f)) copy_pending(i);
    Variant tmp;
    const Variant& v = eval_ref(a, f, tmp);
    if (&v == &tmp) vals[i] = std::move(tmp);
    else vals[i] = v;
  }
  // Only texts are lent, and only when no argument is an object or an array (whose elements'
  // default values could run script code that reads the variable) and no variable comes twice.
  bool lend = true;
  for (std::size_t i = 0; i < args.size() && lend; ++i) {
    const Variant& v = from[i] ? *from[i] : vals[i];
    if (v.is_object() || v.is_array()) lend = false;
    for (std::size_t j = 0; j < i && lend; ++j)
      if (from[i] && from[j] == from[i]) lend = false;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (from[i] && !(lend && from[i]->type() == VarType::String)) {
      vals[i] = *from[i];
      from[i] = nullptr;
    }
  }
  struct Lent {
    Variant** from;
    Variant* vals;
    std::size_t n;
    ~Lent() {
      for (std::size_t i = 0; i < n; ++i)
        if (from[i]) *from[i] = std::move(vals[i]);
    }
  } lent{from, vals, args.size()};
  for (std::size_t i = 0; i < args.size(); ++i)
    if (from[i]) vals[i] = std::move(*from[i]);
  try {
    return b.fn(ctx_, std::span<const Variant>(vals, args.size()));
  } catch (const VariantError& e) {
    throw_variant_error(e);
  }
}

// True when evaluating `e` can run no script code and change no variable: constants, and
// operators over constants and variables that hold no object.
bool Engine::runs_no_code(const Expr& e, Frame& f) {
  switch (e.op) {
    case ExprOp::Const: return true;
    case ExprOp::Local:
    case ExprOp::Global: {
      const Variant* v = variable(e, f);
      return v && !v->is_object();
    }
    case ExprOp::Unary: return runs_no_code(*e.args[0], f);
    case ExprOp::Binary: return runs_no_code(*e.args[0], f) && runs_no_code(*e.args[1], f);
    default: return false;
  }
}

Variant Engine::call_script(const code::Procedure& proc, std::span<const ExprPtr> args, Frame& f, Instance* me) {
  if (args.size() != proc.param_count()) fail_named(err::kWrongArgCount, proc.name);
  check_stack();
  tick();
  LocalSlots locals(static_cast<std::size_t>(proc.local_count));
  // An array element passed by reference is the element itself during the call. The call holds
  // the array, so the element stays valid whatever the callee does to the variable; should the
  // callee have replaced or changed the variable's array meanwhile, the element's value goes
  // back into the array the variable holds after the call.
  struct Element {
    Variant* array;
    std::shared_ptr<SafeArray> held;
    std::vector<std::int32_t> idx;
    Variant* element;
  };
  std::vector<Element> elements;
  std::uint64_t fixed = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Expr* a = args[i].get();
    if (!a) fail_named(err::kWrongArgCount, proc.name);
    if (proc.by_val[i]) {
      locals[i] = eval(*a, f);
      continue;
    }
    if (Variant* v = variable(*a, f)) {
      locals[i] = Variant::by_ref(v);
      if (i < 64 && (a->fixed_array || fixed_parameter(*a, f))) fixed |= std::uint64_t{1} << i;
      continue;
    }
    if (a->op == ExprOp::Call && !a->args.empty()) {
      if (Variant* arr = variable(*a->target, f); arr && arr->is_array()) {
        std::vector<std::int32_t> idx = indices(a->args, f);
        arr = variable(*a->target, f);
        if (!arr->is_array()) fail(err::kTypeMismatch);
        if (idx.size() != arr->as_array().dimensions()) fail(err::kSubscriptOutOfRange);
        Variant* element;
        try {
          element = &arr->as_array_mut().at(idx);
        } catch (const VariantError&) {
          fail(err::kSubscriptOutOfRange);
        }
        elements.push_back({arr, arr->array_ptr(), std::move(idx), element});
        locals[i] = Variant::by_ref(element);
        continue;
      }
    }
    locals[i] = eval(*a, f);
  }
  Frame nf{locals.data(), me, &proc, false, fixed};
  ComPtr<Instance> keep(me);
  ++depth_;
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{depth_};
  struct DropLocals {
    LocalSlots& l;
    ~DropLocals() {
      for (Variant& v : l) drop(std::move(v));
    }
  } drop_locals{locals};
  exec_block(proc.body, nf);
  for (Element& e : elements) {
    if (!e.array->is_array() || e.array->array_ptr() == e.held) continue;
    try {
      store(e.array->as_array_mut().at(e.idx), *e.element);
    } catch (const VariantError&) {
    }
  }
  if (proc.result_slot >= 0) return std::move(locals[static_cast<std::size_t>(proc.result_slot)]);
  return {};
}

Variant Engine::call_procedure(const code::Procedure& proc, std::span<Variant> args, Instance* me) {
  if (args.size() != proc.param_count()) fail_named(err::kWrongArgCount, proc.name);
  check_stack();
  tick();
  LocalSlots locals(static_cast<std::size_t>(proc.local_count));
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].deref().is_missing()) fail_named(err::kWrongArgCount, proc.name);
    if (!proc.by_val[i] && args[i].is_byref()) locals[i] = Variant::by_ref(&args[i].deref());
    else if (!proc.by_val[i]) locals[i] = Variant::by_ref(&args[i]);
    else locals[i] = args[i].deref();
  }
  Frame nf{locals.data(), me, &proc, false};
  ComPtr<Instance> keep(me);
  ++depth_;
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{depth_};
  struct DropLocals {
    LocalSlots& l;
    ~DropLocals() {
      for (Variant& v : l) drop(std::move(v));
    }
  } drop_locals{locals};
  exec_block(proc.body, nf);
  if (proc.result_slot >= 0) return std::move(locals[static_cast<std::size_t>(proc.result_slot)]);
  return {};
}

Variant Engine::invoke_member(Instance& inst, std::int32_t member, InvokeKind kind, std::span<Variant> args) {
  const code::ClassMember& m = inst.cls()->members[static_cast<std::size_t>(member)];
  const bool put = kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef;
  if (m.field >= 0) {
    Variant& field = inst.fields()[static_cast<std::size_t>(m.field)];
    if (put) {
      if (args.empty()) fail(err::kWrongArgCount);
      Variant value = args.back().deref();
      if (kind == InvokeKind::PropertyPut) value = let_value(std::move(value));
      if (args.size() == 1) {
        store(field, std::move(value));
        return {};
      }
      if (!field.is_array()) fail(err::kTypeMismatch);
      std::vector<std::int32_t> idx;
      for (std::size_t i = 0; i + 1 < args.size(); ++i) idx.push_back(to_i4(args[i].deref()));
      try {
        store(field.as_array_mut().at(idx), std::move(value));
      } catch (const VariantError&) {
        fail(err::kSubscriptOutOfRange);
      }
      return {};
    }
    if (args.empty()) return field;
    if (!field.is_array()) fail(err::kTypeMismatch);
    std::vector<std::int32_t> idx;
    for (const Variant& a : args) idx.push_back(to_i4(a.deref()));
    try {
      return field.as_array().at(idx);
    } catch (const VariantError&) {
      fail(err::kSubscriptOutOfRange);
    }
  }
  if (put) {
    // Set needs a Property Set; Property Let receives an object as it is, not its default value.
    const code::Procedure* p = kind == InvokeKind::PropertyPutRef ? m.set : (m.let ? m.let : m.set);
    if (!p) fail(err::kNoSuchMember);
    return call_procedure(*p, args, &inst);
  }
  const code::Procedure* p = m.method ? m.method : m.get;
  if (!p) fail(err::kNoSuchMember);
  return call_procedure(*p, args, &inst);
}

void Engine::run_terminate(Instance& inst) {
  // Class_Terminate runs while a reference goes away, possibly during unwinding: its errors end
  // it silently, as a failing Class_Terminate does in VBScript.
  try {
    std::vector<Variant> none;
    Entry entry(*this);
    call_procedure(*inst.cls()->terminate, none, &inst);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// The engine's own functions

Variant Engine::eval_intrinsic(const Expr& e, Frame& f, std::span<const ExprPtr> args) {
  using code::Intrinsic;
  auto value = [&](std::size_t i) -> Variant {
    if (i >= args.size() || !args[i]) return Variant::missing();
    return eval(*args[i], f);
  };
  auto text = [&](std::size_t i) -> std::string {
    const Variant v = value(i);
    if (v.is_missing() || v.is_null()) return {};
    return to_string(scalar(v));
  };
  auto need = [&](std::size_t lo, std::size_t hi, std::string_view name) {
    if (args.size() < lo || args.size() > hi) fail_named(err::kWrongArgCount, name);
  };
  switch (e.intrinsic) {
    case Intrinsic::Eval:
    case Intrinsic::Execute:
    case Intrinsic::ExecuteGlobal: {
      need(1, 1, e.name);
      std::shared_ptr<const std::string> source;
      if (e.intrinsic == Intrinsic::Eval) {
        source = std::make_shared<const std::string>(text(0));
      } else {
        const Variant code = value(0);
        if (code.type() != VarType::String) fail(err::kTypeMismatch);
        source = std::make_shared<const std::string>(code.as_string());
      }
      check_stack();
      CompileScope scope;
    scope.max_string = max_string();
      scope.source = source;
      if (e.intrinsic != Intrinsic::ExecuteGlobal) {
        scope.procedure = f.proc && f.locals ? f.proc : nullptr;
        scope.owner = f.me ? f.me->cls() : nullptr;
      }
      // Code that does not compile raises "Syntax error" from the compiler, whatever it lacks.
      auto compilation_error = [] {
        return ScriptError(err::kSyntaxError, std::string(error_text(err::kSyntaxError)), "Microsoft VBScript compilation error");
      };
      if (e.intrinsic == Intrinsic::Eval) {
        code::ExprPtr code;
        try {
          auto tree = parse_expression(*source);
          code = compile_expression(g_, *tree, scope);
        } catch (const SyntaxError&) {
          throw compilation_error();
        }
        return eval(*code, f);
      }
      std::unique_ptr<code::Unit> unit;
      try {
        ast::Program prog = parse_program(*source);
        unit = compile_program(g_, prog, scope);
      } catch (const SyntaxError&) {
        throw compilation_error();
      }
      ++depth_;
      struct Depth {
        int& d;
        ~Depth() { --d; }
      } depth{depth_};
      // The unit goes once it has run ("Do : Execute s : Loop" keeps nothing); its procedures
      // and classes live on in the globals. A failure keeps it while the error may point into it.
      try {
        if (e.intrinsic == Intrinsic::ExecuteGlobal || !scope.procedure) {
          std::vector<Variant> locals(static_cast<std::size_t>(unit->main->local_count));
          Frame nf{locals.data(), nullptr, unit->main.get(), false};
          exec_block(unit->main->body, nf);
        } else {
          Frame nf{f.locals, f.me, unit->main.get(), false};
          exec_block(unit->main->body, nf);
        }
      } catch (...) {
        failed_units_.push_back(std::move(unit));
        throw;
      }
      return {};
    }
    case Intrinsic::GetRef: {
      need(1, 1, e.name);
      const std::string name = fold_name(text(0));
      const auto it = g_.names.find(name);
      if (it == g_.names.end() || it->second.kind != GlobalSymbol::Kind::Procedure) fail(err::kInvalidProcedureCall);
      return Variant::from_dispatch(ComPtr<IDispatch>(
          new FunctionRef(token_, g_.procedures[static_cast<std::size_t>(it->second.index)].get())));
    }
    case Intrinsic::CreateObject: {
      need(1, 2, e.name);
      const std::string name = text(0);
      const std::string folded = fold_name(name);
      // Only the objects that are safe for scripting and built in can be made, with or without
      // the safe subset: this host has no registry of other scriptable classes.
      if (folded == "vbscript.regexp") return Variant::from_dispatch(make_regexp());
      if (folded == "scripting.dictionary") return Variant::from_dispatch(make_dictionary());
      fail_named(err::kCannotCreateObject, name);
    }
    case Intrinsic::GetObject:
      fail_named(err::kCannotCreateObject, args.empty() ? std::string() : text(0));
    case Intrinsic::MsgBox: {
      need(1, 5, e.name);
      if (!allow_ui_ || !ui_.message_box) fail_named(err::kPermissionDenied, "MsgBox");
      const std::string prompt = text(0);
      const Variant b = value(1);
      const int buttons = b.is_missing() ? 0 : to_i4(scalar(b));
      const std::string title = args.size() > 2 ? text(2) : std::string("VBScript");
      int r;
      {
        UserWait wait;
        r = ui_.message_box(prompt, buttons, title);
      }
      return Variant::from_i2(static_cast<std::int16_t>(r));
    }
    case Intrinsic::InputBox: {
      need(1, 7, e.name);
      if (!allow_ui_ || !ui_.input_box) fail_named(err::kPermissionDenied, "InputBox");
      const std::string prompt = text(0);
      const std::string title = args.size() > 1 ? text(1) : std::string("VBScript");
      const std::string def = args.size() > 2 ? text(2) : std::string();
      std::optional<std::string> r;
      {
        UserWait wait;
        r = ui_.input_box(prompt, title, def);
      }
      if (!r) return {};
      return Variant::from_string(*r);
    }
  }
  return {};
}

}  // namespace script
