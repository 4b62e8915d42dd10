#include "script/compiler.h"

#include "platform/text.h"
#include "script/lexer.h"
#include "script/operators.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace script {
namespace {

using namespace code;
using ast::ExprKind;
using ast::StmtKind;

[[noreturn]] void fail_at(int number, int line, int column) { throw SyntaxError(number, line, column); }

class Compiler {
 public:
  Compiler(Globals& g, const CompileScope& scope) : g_(g), outer_(scope) {}

  std::unique_ptr<Unit> program(ast::Program& prog) {
    auto unit = std::make_unique<Unit>();
    unit->main = std::make_unique<Procedure>();
    unit->main->name = "Global code";
    unit->main->option_explicit = prog.option_explicit;
    unit->main->source = outer_.source;
    explicit_ = prog.option_explicit;
    declare_globals(prog.body);
    // Classes and procedures first: the top-level code may use them all.
    for (auto& s : prog.body) {
      if (s->kind == StmtKind::ClassDecl) compile_class(*s->cls);
    }
    for (auto& [decl, proc] : pending_procs_) compile_procedure(*decl, *proc, nullptr);
    proc_ = outer_.procedure ? const_cast<Procedure*>(outer_.procedure) : nullptr;
    cls_ = outer_.owner;
    borrowed_ = outer_.procedure != nullptr;
    unit->main->body = block(prog.body);
    return unit;
  }

  ExprPtr expression(ast::Expr& e) {
    proc_ = outer_.procedure ? const_cast<Procedure*>(outer_.procedure) : nullptr;
    cls_ = outer_.owner;
    borrowed_ = proc_ != nullptr;
    explicit_ = proc_ && proc_->option_explicit;
    return expr(e);
  }

 private:
  // ---------------------------------------------------------------------------------------------
  // Declarations

  // Names declared in global code: those at its top level and, inside its blocks, procedures and
  // constants (which exist even when the If around them is not taken).
  void declare_globals(ast::Block& body) {
    std::unordered_map<std::string, StmtKind> seen;
    declare_globals(body, seen, true);
  }

  void declare_globals(ast::Block& body, std::unordered_map<std::string, StmtKind>& seen, bool top) {
    auto once = [&](const std::string& folded, StmtKind kind, int line, int column) {
      const auto [it, added] = seen.emplace(folded, kind);
      // A procedure defined twice is no error: the last definition counts.
      if (!added && !(kind == StmtKind::ProcDecl && it->second == StmtKind::ProcDecl)) fail_at(err::kNameRedefined, line, column);
    };
    for (auto& s : body) {
      if (!top && s->kind != StmtKind::ProcDecl && s->kind != StmtKind::Const) {
        for (auto& b : s->blocks) declare_globals(b, seen, false);
        for (auto& c : s->cases) declare_globals(c.body, seen, false);
        continue;
      }
      switch (s->kind) {
        case StmtKind::ProcDecl: {
          auto& p = *s->proc;
          const std::string f = fold_name(p.name);
          once(f, StmtKind::ProcDecl, p.line, p.column);
          auto proc = std::make_unique<Procedure>();
          proc->name = p.name;
          proc->kind = p.kind;
          proc->is_public = p.is_public;
          proc->line = p.line;
          proc->option_explicit = explicit_;
          proc->source = outer_.source;
          Procedure* raw = proc.get();
          g_.procedures.push_back(std::move(proc));
          // A later definition replaces an earlier one of the same name.
          g_.names[f] = GlobalSymbol{GlobalSymbol::Kind::Procedure,
                                     static_cast<std::int32_t>(g_.procedures.size() - 1), {}};
          pending_procs_.emplace_back(&p, raw);
          break;
        }
        case StmtKind::ClassDecl: {
          auto& c = *s->cls;
          const std::string f = fold_name(c.name);
          once(f, StmtKind::ClassDecl, c.line, c.column);
          auto info = std::make_unique<ClassInfo>();
          info->name = c.name;
          g_.classes.push_back(std::move(info));
          g_.names[f] = GlobalSymbol{GlobalSymbol::Kind::Class,
                                     static_cast<std::int32_t>(g_.classes.size() - 1), {}};
          break;
        }
        case StmtKind::Dim:
          for (auto& v : s->vars) {
            const std::string f = fold_name(v.name);
            once(f, StmtKind::Dim, v.line, v.column);
            if (outer_.procedure && outer_.procedure->locals.count(f)) continue;
            const auto it = g_.names.find(f);
            if (it == g_.names.end()) g_.add_variable(f);
            else if (it->second.kind != GlobalSymbol::Kind::Variable) fail_at(err::kNameRedefined, v.line, v.column);
          }
          break;
        case StmtKind::Const:
          for (auto& c : s->consts) {
            const std::string f = fold_name(c.name);
            once(f, StmtKind::Const, c.line, c.column);
            GlobalSymbol sym{GlobalSymbol::Kind::Constant, -1, folded_constant(*c.value)};
            g_.names[f] = std::move(sym);
          }
          break;
        default:
          for (auto& b : s->blocks) declare_globals(b, seen, false);
          for (auto& c : s->cases) declare_globals(c.body, seen, false);
          break;
      }
    }
  }

  // The value of a Const: literals and expressions of literals and other constants, folded with
  // the interpreter's own operators. An expression that raises an error is no value: the
  // constant holds the error (see failed_constant), and every use of it raises that error when it
  // runs, as the expression itself would.
  Variant folded_constant(ast::Expr& e) {
    try {
      return constant_value(e);
    } catch (const SyntaxError&) {
      throw;
    } catch (const ScriptError& err) {
      return failed_constant(err.number());
    }
  }

  Variant constant_value(ast::Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: return e.value;
      case ExprKind::Date: return date_literal(e);
      case ExprKind::Paren: return constant_value(*e.children[0]);
      case ExprKind::Name: {
        const std::string f = fold_name(e.name);
        auto known = [&]() -> std::optional<Variant> {
          if (proc_) {
            if (const auto it = proc_->constants.find(f); it != proc_->constants.end()) return it->second;
          }
          if (const auto r = g_.lookup(f); r && (r->op == ExprOp::Const || r->op == ExprOp::Raise)) {
            return r->op == ExprOp::Raise ? failed_constant(r->slot) : r->value;
          }
          return std::nullopt;
        };
        if (const auto v = known()) {
          if (const int number = failed_constant_number(*v)) throw ScriptError(number);
          return *v;
        }
        break;
      }
      case ExprKind::Unary: {
        const Variant v = constant_value(*e.children[0]);
        if (e.op == ast::Op::Neg) return op_neg(v);
        if (e.op == ast::Op::Not) return op_not(v);
        return v;
      }
      case ExprKind::Binary: {
        const Variant a = constant_value(*e.children[0]);
        const Variant b = constant_value(*e.children[1]);
        // Comparisons and Is are no constant expressions.
        if (e.op >= ast::Op::Eq && e.op <= ast::Op::Is) break;
        return binary_operation(e.op, a, b, outer_.max_string, kLeftLiteral | kRightLiteral);
      }
      default: break;
    }
    fail_at(err::kExpectedLiteralConstant, e.line, e.column);
  }

  // Date literals are month/day/year whatever the machine's locale, as in VBScript; other forms
  // ("2003-01-02", "January 2, 2003", a time alone) go through the ordinary text-to-date rules.
  static std::optional<double> us_date(std::string_view text) {
    int part[3] = {0, 0, 0};
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (int k = 0; k < 3; ++k) {
      const std::size_t begin = i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - begin < 5) part[k] = part[k] * 10 + (text[i++] - '0');
      if (i == begin) return std::nullopt;
      if (k < 2) {
        if (i >= text.size() || text[i] != '/') return std::nullopt;
        ++i;
      }
    }
    const std::size_t year_end = i;
    platform::com::DateParts p;
    p.month = part[0];
    p.day = part[1];
    p.year = part[2];
    if (year_end - (text.find_last_of('/', year_end) + 1) <= 2) p.year += p.year < 30 ? 2000 : 1900;
    double date = 0;
    if (!platform::com::date_from_parts(p, &date)) return std::nullopt;
    const std::string_view rest = text.substr(year_end);
    if (rest.find_first_not_of(' ') == std::string_view::npos) return date;
    try {
      const double time = platform::com::to_date(Variant::from_string(std::string(rest)));
      if (time < 0 || time >= 1) return std::nullopt;
      return date + (date < 0 ? -time : time);
    } catch (const platform::com::VariantError&) {
      return std::nullopt;
    }
  }

  Variant date_literal(const ast::Expr& e) {
    if (const auto d = us_date(e.name)) return Variant::from_date(*d);
    try {
      return Variant::from_date(platform::com::to_date(Variant::from_string(e.name)));
    } catch (const platform::com::VariantError&) {
      fail_at(err::kSyntaxError, e.line, e.column);
    }
  }

  void compile_class(ast::ClassDecl& c) {
    ClassInfo& info = *g_.classes[g_.names[fold_name(c.name)].index];
    auto member_of = [&](const std::string& name, bool pub) -> ClassMember& {
      const std::string f = fold_name(name);
      auto it = info.by_name.find(f);
      if (it == info.by_name.end()) {
        info.members.push_back(ClassMember{name, pub});
        it = info.by_name.emplace(f, static_cast<std::int32_t>(info.members.size() - 1)).first;
      }
      return info.members[it->second];
    };
    for (auto& [var, pub] : c.fields) {
      if (info.by_name.count(fold_name(var.name))) fail_at(err::kNameRedefined, var.line, var.column);
      ClassMember& m = member_of(var.name, pub);
      m.field = static_cast<std::int32_t>(info.fields.size());
      FieldInfo fi;
      fi.dynamic_array = var.is_array && var.bounds.empty();
      for (auto& b : var.bounds) fi.bounds.push_back(platform::com::to_i4(b->value));
      info.fields.push_back(std::move(fi));
    }
    std::vector<std::pair<ast::Procedure*, Procedure*>> procs;
    for (auto& p : c.procs) {
      auto proc = std::make_unique<Procedure>();
      proc->name = p->name;
      proc->kind = p->kind;
      proc->is_public = p->is_public;
      proc->line = p->line;
      proc->owner = &info;
      proc->source = outer_.source;
      proc->option_explicit = explicit_;
      ClassMember& m = member_of(p->name, p->is_public);
      if (m.field >= 0) fail_at(err::kNameRedefined, p->line, p->column);
      Procedure** place = nullptr;
      switch (p->kind) {
        case ast::ProcKind::Sub: case ast::ProcKind::Function: place = &m.method; break;
        case ast::ProcKind::PropertyGet: place = &m.get; break;
        case ast::ProcKind::PropertyLet: place = &m.let; break;
        case ast::ProcKind::PropertySet: place = &m.set; break;
      }
      if (*place || (m.method && p->kind != ast::ProcKind::Sub && p->kind != ast::ProcKind::Function) ||
          ((p->kind == ast::ProcKind::Sub || p->kind == ast::ProcKind::Function) && (m.get || m.let || m.set)))
        fail_at(err::kNameRedefined, p->line, p->column);
      *place = proc.get();
      if (p->is_public && p->kind != ast::ProcKind::PropertyLet && p->kind != ast::ProcKind::PropertySet)
        m.is_public = true;
      if (p->is_default) {
        const auto idx = info.by_name[fold_name(p->name)];
        if (info.default_member >= 0 && info.default_member != idx) fail_at(err::kMultipleDefaults, p->line, p->column);
        info.default_member = idx;
      }
      const std::string f = fold_name(p->name);
      if (f == "class_initialize") info.initialize = proc.get();
      if (f == "class_terminate") info.terminate = proc.get();
      procs.emplace_back(p.get(), proc.get());
      info.procs.push_back(std::move(proc));
    }
    for (auto& [decl, proc] : procs) compile_procedure(*decl, *proc, &info);
  }

  void compile_procedure(ast::Procedure& p, Procedure& proc, const ClassInfo* cls) {
    Procedure* saved_proc = proc_;
    const ClassInfo* saved_cls = cls_;
    const bool saved_borrowed = borrowed_;
    auto saved_with = std::move(with_);
    const int saved_loops = loops_;
    proc_ = &proc;
    cls_ = cls;
    borrowed_ = false;
    with_.clear();
    loops_ = 0;
    for (auto& prm : p.params) {
      const std::string f = fold_name(prm.name);
      if (!proc.locals.emplace(f, proc.local_count++).second) fail_at(err::kNameRedefined, p.line, p.column);
      proc.by_val.push_back(prm.by_val);
    }
    if (p.kind == ast::ProcKind::Function || p.kind == ast::ProcKind::PropertyGet) {
      proc.result_slot = proc.local_count++;
      proc.locals.emplace(fold_name(p.name), proc.result_slot);
    }
    declare_locals(p.body);
    proc.body = block(p.body);
    proc_ = saved_proc;
    cls_ = saved_cls;
    borrowed_ = saved_borrowed;
    with_ = std::move(saved_with);
    loops_ = saved_loops;
  }

  void declare_locals(ast::Block& body) {
    for (auto& s : body) {
      if (s->kind == StmtKind::Dim) {
        for (auto& v : s->vars) {
          const std::string f = fold_name(v.name);
          if (proc_->locals.count(f) || proc_->constants.count(f)) {
            // The function's own name may not be declared again either.
            fail_at(err::kNameRedefined, v.line, v.column);
          }
          proc_->locals.emplace(f, proc_->local_count++);
        }
      } else if (s->kind == StmtKind::Const) {
        for (auto& c : s->consts) {
          const std::string f = fold_name(c.name);
          if (proc_->locals.count(f) || proc_->constants.count(f)) fail_at(err::kNameRedefined, c.line, c.column);
          proc_->constants.emplace(f, folded_constant(*c.value));
        }
      }
      for (auto& b : s->blocks) declare_locals(b);
      for (auto& c : s->cases) declare_locals(c.body);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Statements

  Block block(ast::Block& body) {
    Block out;
    for (auto& s : body) {
      if (auto c = statement(*s)) out.push_back(std::move(c));
    }
    return out;
  }

  std::unique_ptr<Stmt> make(StmtOp op, const ast::Stmt& s) {
    auto c = std::make_unique<Stmt>();
    c->op = op;
    c->line = s.line;
    c->column = s.column;
    return c;
  }

  ExprPtr hidden_variable(int line, int column) {
    auto e = std::make_unique<Expr>();
    e->line = line;
    e->column = column;
    if (proc_ && !borrowed_) {
      e->op = ExprOp::Local;
      e->slot = proc_->local_count++;
    } else {
      e->op = ExprOp::Global;
      e->slot = g_.add_hidden_variable();
    }
    return e;
  }

  bool at_global() const { return !proc_; }

  ExprPtr variable(const std::string& name, int line, int column) {
    auto e = name_expr(name, line, column, false);
    if (e->op == ExprOp::Const) fail_at(err::kIllegalAssignment, line, column);
    return e;
  }

  std::unique_ptr<Stmt> statement(ast::Stmt& s) {
    switch (s.kind) {
      case StmtKind::ProcDecl:
      case StmtKind::ClassDecl:
      case StmtKind::Const:
      case StmtKind::Nop:
        return nullptr;
      case StmtKind::Assign: {
        // A target that takes no value (a constant, a procedure) fails when the statement runs.
        auto target = expr(*s.exprs[0]);
        auto value = expr(*s.exprs[1]);
        if (!s.is_set && is_variable(*target) && value->op == ExprOp::Binary &&
            value->binop == ast::Op::Concat && same_variable(*value->args[0], *target)) {
          auto c = make(StmtOp::Append, s);
          c->exprs.push_back(std::move(target));
          c->exprs.push_back(std::move(value->args[1]));
          return c;
        }
        auto c = make(s.is_set ? StmtOp::Set : StmtOp::Assign, s);
        c->exprs.push_back(std::move(target));
        c->exprs.push_back(std::move(value));
        return c;
      }
      case StmtKind::Call: {
        auto c = make(StmtOp::Eval, s);
        c->exprs.push_back(expr(*s.exprs[0]));
        return c;
      }
      case StmtKind::Dim: {
        auto c = make(StmtOp::Dim, s);
        for (auto& v : s.vars) {
          const std::string f = fold_name(v.name);
          if (proc_ && !borrowed_ && !proc_->locals.count(f)) proc_->locals.emplace(f, proc_->local_count++);
          if (at_global() || borrowed_) {
            const auto it = g_.names.find(f);
            const bool local = borrowed_ && proc_->locals.count(f);
            if (!local && it == g_.names.end()) g_.add_variable(f);
          }
          if (!v.is_array) continue;
          c->exprs.push_back(variable(v.name, v.line, v.column));
          if (!v.bounds.empty()) {
            const Expr& e = *c->exprs.back();
            if (e.op == ExprOp::Local) proc_->fixed_arrays.push_back(e.slot);
            else if (e.op == ExprOp::Global) g_.fixed_arrays.push_back(e.slot);
          }
          std::vector<std::int32_t> bounds;
          for (auto& b : v.bounds) bounds.push_back(platform::com::to_i4(b->value));
          c->bounds.push_back(std::move(bounds));
        }
        if (c->exprs.empty()) return nullptr;
        return c;
      }
      case StmtKind::ReDim: {
        auto c = make(StmtOp::ReDim, s);
        c->preserve = s.preserve;
        for (auto& item : s.redims) {
          // ReDim declares the array when nothing else did, Option Explicit or not.
          const std::string f = fold_name(item.target->name);
          if (proc_ && !borrowed_) {
            if (!proc_->locals.count(f) && !proc_->constants.count(f) && !(cls_ && cls_->find(f)) &&
                !g_.lookup(f))
              proc_->locals.emplace(f, proc_->local_count++);
          } else if (!g_.names.count(f) && !g_.lookup(f) && !(borrowed_ && proc_->locals.count(f))) {
            g_.add_variable(f);
          }
          c->exprs.push_back(variable(item.target->name, item.target->line, item.target->column));
          c->fixed.push_back(is_fixed_array(*c->exprs.back()));
          std::vector<ExprPtr> bounds;
          for (auto& b : item.bounds) bounds.push_back(expr(*b));
          c->redim_bounds.push_back(std::move(bounds));
        }
        return c;
      }
      case StmtKind::Erase: {
        auto c = make(StmtOp::Erase, s);
        auto target = expr(*s.exprs[0]);
        // An undeclared name fails when the statement runs (13, or 500 under Option Explicit).
        if (!is_variable(*target) && target->op != ExprOp::Late) fail_at(err::kExpectedIdentifier, s.line, s.column);
        c->fixed.push_back(is_fixed_array(*target));
        c->exprs.push_back(std::move(target));
        return c;
      }
      case StmtKind::If: {
        auto c = make(StmtOp::If, s);
        c->has_else = s.has_else;
        for (auto& e : s.exprs) c->exprs.push_back(expr(*e));
        for (auto& b : s.blocks) c->blocks.push_back(block(b));
        return c;
      }
      case StmtKind::Select: {
        auto c = make(StmtOp::Select, s);
        c->exprs.push_back(expr(*s.exprs[0]));
        for (auto& k : s.cases) {
          Case out;
          out.is_else = k.is_else;
          for (auto& v : k.values) {
            CaseTest t{v.form, v.op, expr(*v.a), v.b ? expr(*v.b) : nullptr};
            out.tests.push_back(std::move(t));
          }
          out.body = block(k.body);
          c->cases.push_back(std::move(out));
        }
        return c;
      }
      case StmtKind::For: {
        auto c = make(StmtOp::For, s);
        c->exprs.push_back(variable(s.name, s.line, s.column));
        for (auto& e : s.exprs) c->exprs.push_back(expr(*e));
        ++loops_;
        c->blocks.push_back(block(s.blocks[0]));
        --loops_;
        return c;
      }
      case StmtKind::ForEach: {
        auto c = make(StmtOp::ForEach, s);
        c->exprs.push_back(variable(s.name, s.line, s.column));
        c->exprs.push_back(expr(*s.exprs[0]));
        ++loops_;
        c->blocks.push_back(block(s.blocks[0]));
        --loops_;
        return c;
      }
      case StmtKind::DoLoop: {
        auto c = make(StmtOp::Do, s);
        c->loop_kind = s.loop_kind;
        if (!s.exprs.empty()) c->exprs.push_back(expr(*s.exprs[0]));
        ++loops_;
        c->blocks.push_back(block(s.blocks[0]));
        --loops_;
        return c;
      }
      case StmtKind::While: {
        auto c = make(StmtOp::While, s);
        c->exprs.push_back(expr(*s.exprs[0]));
        c->blocks.push_back(block(s.blocks[0]));
        return c;
      }
      case StmtKind::With: {
        auto c = make(StmtOp::With, s);
        c->exprs.push_back(expr(*s.exprs[0]));
        auto slot = hidden_variable(s.line, s.column);
        with_.push_back(shallow(*slot));
        c->exprs.push_back(std::move(slot));
        c->blocks.push_back(block(s.blocks[0]));
        with_.pop_back();
        return c;
      }
      case StmtKind::Exit: {
        using ast::ExitKind;
        const ExitKind k = s.exit_kind;
        if ((k == ExitKind::Do || k == ExitKind::For) && loops_ == 0) fail_at(err::kInvalidExit, s.line, s.column);
        if (k == ExitKind::Function && (!proc_ || proc_->kind != ast::ProcKind::Function)) fail_at(err::kInvalidExit, s.line, s.column);
        if (k == ExitKind::Sub && (!proc_ || proc_->kind != ast::ProcKind::Sub))
          fail_at(err::kInvalidExit, s.line, s.column);
        if (k == ExitKind::Property && (!proc_ || (proc_->kind != ast::ProcKind::PropertyGet &&
                                                   proc_->kind != ast::ProcKind::PropertyLet &&
                                                   proc_->kind != ast::ProcKind::PropertySet)))
          fail_at(err::kInvalidExit, s.line, s.column);
        auto c = make(StmtOp::Exit, s);
        c->exit_kind = k;
        return c;
      }
      case StmtKind::OnErrorResume: return make(StmtOp::OnErrorResume, s);
      case StmtKind::OnErrorGoto0: return make(StmtOp::OnErrorGoto0, s);
    }
    return nullptr;
  }

  static std::unique_ptr<Expr> shallow(const Expr& e) {
    auto c = std::make_unique<Expr>();
    c->op = e.op;
    c->slot = e.slot;
    c->line = e.line;
    c->column = e.column;
    return c;
  }

  bool is_fixed_array(const Expr& e) const {
    auto has = [](const std::vector<std::int32_t>& v, std::int32_t slot) {
      return std::find(v.begin(), v.end(), slot) != v.end();
    };
    switch (e.op) {
      case ExprOp::Local: return proc_ && has(proc_->fixed_arrays, e.slot);
      case ExprOp::Global: return has(g_.fixed_arrays, e.slot);
      case ExprOp::Field: return cls_ && !cls_->fields[static_cast<std::size_t>(e.slot)].bounds.empty();
      default: return false;
    }
  }

  static bool is_variable(const Expr& e) {
    return e.op == ExprOp::Local || e.op == ExprOp::Global || e.op == ExprOp::Field;
  }
  static bool same_variable(const Expr& a, const Expr& b) {
    return is_variable(a) && a.op == b.op && a.slot == b.slot;
  }

  // ---------------------------------------------------------------------------------------------
  // Expressions

  ExprPtr make_expr(ExprOp op, const ast::Expr& at) {
    auto e = std::make_unique<Expr>();
    e->op = op;
    e->line = at.line;
    e->column = at.column;
    return e;
  }

  ExprPtr constant(Variant v, const ast::Expr& at) {
    auto e = make_expr(ExprOp::Const, at);
    e->value = std::move(v);
    return e;
  }

  // `callee` true: the name is called with arguments, so a function's own name means the
  // function, not its result variable.
  ExprPtr name_expr(const std::string& name, int line, int column, bool callee) {
    const std::string f = fold_name(name);
    auto e = std::make_unique<Expr>();
    e->line = line;
    e->column = column;
    e->name = name;
    if (proc_) {
      if (const auto it = proc_->constants.find(f); it != proc_->constants.end()) {
        if (const int number = failed_constant_number(it->second)) {
          e->op = ExprOp::Raise;
          e->slot = number;
          return e;
        }
        e->op = ExprOp::Const;
        e->value = it->second;
        return e;
      }
      const auto it = proc_->locals.find(f);
      const bool own_result = it != proc_->locals.end() && it->second == proc_->result_slot;
      if (it != proc_->locals.end() && !(callee && own_result)) {
        e->op = ExprOp::Local;
        e->slot = it->second;
        return e;
      }
    }
    if (cls_) {
      if (const ClassMember* m = cls_->find(f)) {
        if (m->field >= 0) {
          e->op = ExprOp::Field;
          e->slot = m->field;
        } else {
          e->op = ExprOp::Method;
          e->slot = cls_->by_name.at(f);
        }
        return e;
      }
    }
    if (auto r = g_.lookup(f)) {
      e->op = r->op;
      e->slot = r->slot;
      e->dispid = r->dispid;
      e->builtin = r->builtin;
      e->intrinsic = r->intrinsic;
      e->value = std::move(r->value);
      return e;
    }
    e->op = ExprOp::Late;
    e->option_explicit = explicit_;
    if (proc_ && !borrowed_) {
      // An undeclared name in a procedure is a local variable unless global code defines it later.
      const auto it = implicit_.find(f);
      if (it != implicit_.end() && it->second.first == proc_) {
        e->slot = it->second.second;
      } else {
        e->slot = proc_->local_count++;
        implicit_[f] = {proc_, e->slot};
      }
    }
    return e;
  }

  ExprPtr expr(ast::Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: return constant(e.value, e);
      case ExprKind::Date: return constant(date_literal(e), e);
      case ExprKind::Name: return name_expr(e.name, e.line, e.column, false);
      case ExprKind::Nothing: return make_expr(ExprOp::Nothing, e);
      case ExprKind::Me:
        // Outside a class Me is the script's global object.
        return make_expr(ExprOp::Me, e);
      case ExprKind::New: {
        auto n = make_expr(ExprOp::New, e);
        n->name = e.name;
        const std::string f = fold_name(e.name);
        // New RegExp is the built-in one even when the script has a class of that name.
        if (f == "regexp") return n;
        if (const auto it = g_.names.find(f); it != g_.names.end() && it->second.kind == GlobalSymbol::Kind::Class)
          n->slot = it->second.index;
        return n;
      }
      case ExprKind::Paren: {
        auto inner = expr(*e.children[0]);
        if (inner->op == ExprOp::Const) return inner;
        auto p = make_expr(ExprOp::Paren, e);
        p->args.push_back(std::move(inner));
        return p;
      }
      case ExprKind::Unary: {
        auto operand = expr(*e.children[0]);
        if (operand->op == ExprOp::Const && e.op != ast::Op::Not) {
          // Folded only where it cannot fail: -"abc" raises its error when it runs.
          try {
            return constant(e.op == ast::Op::Neg ? op_neg(operand->value) : operand->value, e);
          } catch (const ScriptError&) {
          }
        }
        auto u = make_expr(ExprOp::Unary, e);
        u->binop = e.op;
        u->args.push_back(std::move(operand));
        return u;
      }
      case ExprKind::Binary: {
        auto b = make_expr(ExprOp::Binary, e);
        b->binop = e.op;
        b->args.push_back(expr(*e.children[0]));
        b->args.push_back(expr(*e.children[1]));
        return b;
      }
      case ExprKind::Member: {
        auto m = make_expr(ExprOp::Member, e);
        m->name = e.name;
        if (e.children.empty()) {
          if (with_.empty()) {
            // ".x" outside With fails when it runs.
            m->target = make_expr(ExprOp::Raise, e);
            m->target->slot = err::kInvalidReference;
          } else {
            m->target = shallow(*with_.back());
          }
        } else {
          m->target = expr(*e.children[0]);
        }
        return m;
      }
      case ExprKind::Call: {
        auto c = make_expr(ExprOp::Call, e);
        ast::Expr* callee = e.children[0].get();
        // "(F)(3)" calls F.
        while (callee->kind == ExprKind::Paren) callee = callee->children[0].get();
        if (callee->kind == ExprKind::Name) c->target = name_expr(callee->name, callee->line, callee->column, true);
        else c->target = expr(*callee);
        for (std::size_t i = 1; i < e.children.size(); ++i) {
          if (e.children[i]) {
            c->args.push_back(expr(*e.children[i]));
            // A fixed array passed by reference stays fixed in the callee: ReDim fails, Erase clears.
            c->args.back()->fixed_array = is_fixed_array(*c->args.back());
          } else {
            c->args.push_back(nullptr);
          }
        }
        // "f()" calls with no arguments.
        if (c->args.size() == 1 && !c->args[0] && e.children.size() == 2) c->args.clear();
        return c;
      }
    }
    fail_at(err::kExpectedExpression, e.line, e.column);
  }

  Globals& g_;
  CompileScope outer_;
  Procedure* proc_ = nullptr;
  const ClassInfo* cls_ = nullptr;
  bool borrowed_ = false;
  bool explicit_ = false;
  int loops_ = 0;
  std::vector<ExprPtr> with_;
  std::vector<std::pair<ast::Procedure*, Procedure*>> pending_procs_;
  std::unordered_map<std::string, std::pair<Procedure*, std::int32_t>> implicit_;
};

}  // namespace

std::unique_ptr<code::Unit> compile_program(Globals& globals, ast::Program& program, const CompileScope& scope) {
  return Compiler(globals, scope).program(program);
}

code::ExprPtr compile_expression(Globals& globals, ast::Expr& expr, const CompileScope& scope) {
  return Compiler(globals, scope).expression(expr);
}

}  // namespace script
