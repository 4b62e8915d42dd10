#include "script/parser.h"

#include "platform/text.h"

#include <algorithm>
#include <utility>

namespace script {
namespace {

using namespace ast;

// Deep nesting ends the parse with an error instead of exhausting the stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxTreeDepth = 1000;

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : toks_(std::move(tokens)) {}

  Program program() {
    Program prog;
    skip_separators();
    // Option Explicit must come before every other statement.
    if (is(Kw::Option)) {
      next();
      expect_kw(Kw::Explicit, err::kSyntaxError);
      prog.option_explicit = true;
      end_of_statement();
    }
    prog.body = block(Context::Global);
    if (is(Kw::Loop)) fail(err::kLoopWithoutDo);
    if (cur().type != Tok::End) fail(err::kExpectedStatement);
    return prog;
  }

  ExprPtr expression_only() {
    skip_newlines();
    auto e = expr();
    skip_newlines();
    if (cur().type != Tok::End) fail(err::kExpectedEndOfStatement);
    return e;
  }

 private:
  enum class Context { Global, Procedure, Class };

  struct Depth {
    explicit Depth(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) throw SyntaxError(err::kOutOfStackSpace, p.cur().line, p.cur().column);
    }
    ~Depth() { --p_.depth_; }
    Parser& p_;
  };

  const Token& cur() const { return toks_[pos_]; }
  const Token& peek(std::size_t n = 1) const {
    return toks_[std::min(pos_ + n, toks_.size() - 1)];
  }
  void next() { if (pos_ + 1 < toks_.size()) ++pos_; }
  bool is(Tok t) const { return cur().type == t; }
  bool is(Kw k) const { return cur().type == Tok::Ident && cur().kw == k; }
  bool accept(Tok t) { if (is(t)) { next(); return true; } return false; }
  bool accept(Kw k) { if (is(k)) { next(); return true; } return false; }
  [[noreturn]] void fail(int number) const { throw SyntaxError(number, cur().line, cur().column); }
  void expect(Tok t, int number) { if (!accept(t)) fail(number); }
  void expect_kw(Kw k, int number) {
    if (accept(k)) return;
    if (k == Kw::End && is(Kw::Loop)) fail(err::kLoopWithoutDo);
    fail(number);
  }

  // "End If", "End Sub" and the other ends may follow a statement on the same line.
  bool at_statement_end() const {
    const Tok t = cur().type;
    return t == Tok::Newline || t == Tok::Colon || t == Tok::End ||
           (t == Tok::Ident && ((cur().kw == Kw::Else && single_if_ > 0) || cur().kw == Kw::End));
  }
  // "Property Get/Let/Set" declares a property; "Property" alone is an ordinary name.
  bool at_property_decl() const {
    if (!is(Kw::Property)) return false;
    const Kw k = peek().type == Tok::Ident ? peek().kw : Kw::None;
    return k == Kw::Get || k == Kw::Let || k == Kw::Set;
  }
  bool at_procedure_decl() const { return is(Kw::Sub) || is(Kw::Function) || at_property_decl(); }
  void end_of_statement() {
    if (!at_statement_end()) fail(err::kExpectedEndOfStatement);
  }
  void skip_separators() { while (is(Tok::Newline) || is(Tok::Colon)) next(); }
  void skip_newlines() { while (is(Tok::Newline)) next(); }

  std::string identifier() {
    if (!is(Tok::Ident) || is_reserved(cur().kw)) fail(err::kExpectedIdentifier);
    std::string n = cur().text;
    next();
    return n;
  }
  // After "." every word names a member, keywords included.
  std::string member_name() {
    if (!is(Tok::Ident)) fail(err::kExpectedIdentifier);
    std::string n = cur().text;
    next();
    return n;
  }

  ExprPtr make(ExprKind k, const Token& at) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->line = at.line;
    e->column = at.column;
    return e;
  }
  std::unique_ptr<Stmt> make_stmt(StmtKind k, const Token& at) {
    auto s = std::make_unique<Stmt>();
    s->kind = k;
    s->line = at.line;
    s->column = at.column;
    return s;
  }

  // ---------------------------------------------------------------------------------------------
  // Blocks and statements

  bool block_ends() const {
    if (is(Tok::End)) return true;
    if (!is(Tok::Ident)) return false;
    switch (cur().kw) {
      case Kw::End: case Kw::Next: case Kw::Loop: case Kw::Wend: case Kw::Else: case Kw::ElseIf:
      case Kw::Case:
        return true;
      default:
        return false;
    }
  }

  Block block(Context ctx) {
    Depth d(*this);
    ++blocks_;
    struct Leave {
      int& n;
      ~Leave() { --n; }
    } leave{blocks_};
    Block out;
    for (;;) {
      skip_separators();
      if (block_ends()) break;
      if (auto s = statement(ctx)) out.push_back(std::move(s));
      if (!is(Tok::End)) {
        if (!at_statement_end()) fail(err::kExpectedEndOfStatement);
      }
    }
    return out;
  }

  // Statements on one line after "Then" or "Else" of a single-line If.
  Block inline_block(Context ctx) {
    Block out;
    for (;;) {
      while (accept(Tok::Colon)) {}
      if (is(Tok::Newline) || is(Tok::End) || is(Kw::Else)) break;
      if (is(Kw::End) && peek().kw == Kw::If) break;
      if (auto s = statement(ctx)) out.push_back(std::move(s));
      if (!at_statement_end()) fail(err::kExpectedEndOfStatement);
    }
    return out;
  }

  std::unique_ptr<Stmt> statement(Context ctx) {
    Depth d(*this);
    const Token& t = cur();
    if (t.type != Tok::Ident && t.type != Tok::Dot) fail(err::kExpectedStatement);
    if (t.type == Tok::Ident) {
      switch (t.kw) {
        case Kw::Dim: next(); return dim(t, true, ctx);
        case Kw::Private:
        case Kw::Public: return visibility(ctx);
        case Kw::Const: next(); return constant(t, true);
        case Kw::ReDim: next(); return redim(t);
        case Kw::Erase: {
          next();
          auto s = make_stmt(StmtKind::Erase, t);
          s->exprs.push_back(postfix(false));
          return s;
        }
        case Kw::If: return if_statement(ctx);
        case Kw::Select: return select(ctx);
        case Kw::For: return for_statement(ctx);
        case Kw::Do: return do_loop(ctx);
        case Kw::While: {
          next();
          auto s = make_stmt(StmtKind::While, t);
          s->exprs.push_back(expr());
          s->blocks.push_back(block(ctx));
          expect_kw(Kw::Wend, err::kExpectedWend);
          return s;
        }
        case Kw::With: {
          next();
          auto s = make_stmt(StmtKind::With, t);
          s->exprs.push_back(expr());
          s->blocks.push_back(block(ctx));
          expect_kw(Kw::End, err::kExpectedEnd);
          expect_kw(Kw::With, err::kExpectedWith);
          return s;
        }
        case Kw::Exit: return exit_statement(t);
        case Kw::On: {
          next();
          expect_kw(Kw::Error, err::kSyntaxError);
          if (accept(Kw::Resume)) {
            expect_kw(Kw::Next, err::kSyntaxError);
            return make_stmt(StmtKind::OnErrorResume, t);
          }
          expect_kw(Kw::GoTo, err::kSyntaxError);
          if (!is(Tok::Integer) || cur().int_value != 0) fail(err::kExpectedIntegerConstant);
          next();
          return make_stmt(StmtKind::OnErrorGoto0, t);
        }
        case Kw::Option: fail(err::kMustBeFirstStatement);
        case Kw::Property:
          if (!at_property_decl()) break;
          [[fallthrough]];
        case Kw::Sub:
        case Kw::Function:
          // Procedures stand in global code, also inside its If blocks and loops; classes at
          // the top level only.
          if (ctx == Context::Procedure) fail(err::kExpectedStatement);
          return procedure(ctx, true, false);
        case Kw::Class: {
          if (ctx != Context::Global || blocks_ > 1) fail(err::kExpectedStatement);
          return class_decl();
        }
        case Kw::Set:
        case Kw::Let: {
          const bool set = t.kw == Kw::Set;
          next();
          auto s = make_stmt(StmtKind::Assign, t);
          s->is_set = set;
          s->exprs.push_back(postfix(false));
          expect(Tok::Eq, err::kExpectedEquals);
          s->exprs.push_back(expr());
          return s;
        }
        case Kw::Call: {
          next();
          auto s = make_stmt(StmtKind::Call, t);
          auto target = postfix(false);
          if (target->kind != ExprKind::Call) target = wrap_call(std::move(target));
          s->exprs.push_back(std::move(target));
          return s;
        }
        case Kw::Stop: next(); return make_stmt(StmtKind::Nop, t);
        default:
          if (is_reserved(t.kw) && t.kw != Kw::Me) fail(err::kExpectedStatement);
      }
    }
    return assignment_or_call();
  }

  ExprPtr wrap_call(ExprPtr target) {
    auto c = make(ExprKind::Call, *&toks_[pos_]);
    c->line = target->line;
    c->column = target->column;
    c->children.push_back(std::move(target));
    return c;
  }

  // An operator after "f(x)" at the head of a statement: "f(x) + 1" calls f with x + 1.
  bool at_binary_operator() const {
    switch (cur().type) {
      case Tok::Plus: case Tok::Minus: case Tok::Star: case Tok::Slash: case Tok::Backslash:
      case Tok::Caret: case Tok::Amp: case Tok::Ne: case Tok::Lt: case Tok::Le: case Tok::Gt:
      case Tok::Ge:
        return true;
      case Tok::Ident:
        switch (cur().kw) {
          case Kw::Mod: case Kw::And: case Kw::Or: case Kw::Xor: case Kw::Eqv: case Kw::Imp: case Kw::Is:
            return true;
          default: return false;
        }
      default: return false;
    }
  }

  std::unique_ptr<Stmt> assignment_or_call() {
    const Token& t = cur();
    const std::size_t start = pos_;
    last_call_paren_ = 0;
    auto target = postfix(true);
    if (target->kind == ExprKind::Call && target->children.size() == 2 && target->children[1] && at_binary_operator()) {
      // The parentheses belonged to the first argument: parse again with the chain ending
      // before them.
      stop_at_ = last_call_paren_;
      pos_ = start;
      target = postfix(true);
      stop_at_ = 0;
    }
    if (is(Tok::LParen) && cur().space_before) {
      // "a (1) = 2" assigns to an element; only the "=" after the parentheses tells.
      const std::size_t saved = pos_;
      auto indexed = call_suffix(std::move(target));
      if (is(Tok::Eq)) {
        target = std::move(indexed);
      } else {
        pos_ = saved;
        target = std::move(indexed->children[0]);
      }
    }
    if (accept(Tok::Eq)) {
      auto s = make_stmt(StmtKind::Assign, t);
      s->exprs.push_back(std::move(target));
      s->exprs.push_back(expr());
      return s;
    }
    auto s = make_stmt(StmtKind::Call, t);
    if (at_statement_end()) {
      if (target->kind == ExprKind::Call) {
        // "f(x)" as a statement passes x by value, as the parentheses make it an expression.
        if (target->children.size() == 2 && target->children[1]) {
          auto inner = std::move(target->children[1]);
          auto paren = make(ExprKind::Paren, t);
          paren->line = inner->line;
          paren->column = inner->column;
          paren->children.push_back(std::move(inner));
          target->children[1] = std::move(paren);
        }
      } else {
        target = wrap_call(std::move(target));
      }
      s->exprs.push_back(std::move(target));
      return s;
    }
    // A call without parentheses: "f a, b".
    auto call = wrap_call(std::move(target));
    for (;;) {
      if (is(Tok::Comma)) {
        call->children.push_back(nullptr);
      } else {
        call->children.push_back(expr());
      }
      if (!accept(Tok::Comma)) break;
      if (at_statement_end()) call->children.push_back(nullptr);
    }
    s->exprs.push_back(std::move(call));
    return s;
  }

  std::unique_ptr<Stmt> visibility(Context ctx) {
    const Token& t = cur();
    const bool pub = t.kw == Kw::Public;
    next();
    if (at_procedure_decl()) {
      if (ctx == Context::Procedure) fail(err::kExpectedStatement);
      return procedure(ctx, pub, false);
    }
    if (is(Kw::Default)) {
      next();
      if (!pub) fail(err::kDefaultMustBePublic);
      if (ctx != Context::Class) fail(err::kMustBeInsideClass);
      return procedure(ctx, pub, true);
    }
    if (ctx == Context::Procedure) fail(err::kExpectedStatement);
    if (accept(Kw::Const)) return constant(t, pub);
    return dim(t, pub, ctx);
  }

  std::unique_ptr<Stmt> dim(const Token& at, bool pub, Context) {
    auto s = make_stmt(StmtKind::Dim, at);
    s->is_public = pub;
    do {
      DimVar v;
      v.line = cur().line;
      v.column = cur().column;
      v.name = identifier();
      if (accept(Tok::LParen)) {
        v.is_array = true;
        if (!is(Tok::RParen)) {
          do {
            if (!is(Tok::Integer)) fail(err::kExpectedIntegerConstant);
            auto e = make(ExprKind::Literal, cur());
            e->value = Variant::from_i4(static_cast<std::int32_t>(cur().int_value));
            next();
            v.bounds.push_back(std::move(e));
          } while (accept(Tok::Comma));
        }
        expect(Tok::RParen, err::kExpectedRParen);
      }
      s->vars.push_back(std::move(v));
    } while (accept(Tok::Comma));
    return s;
  }

  std::unique_ptr<Stmt> constant(const Token& at, bool pub) {
    auto s = make_stmt(StmtKind::Const, at);
    s->is_public = pub;
    do {
      ConstItem c;
      c.line = cur().line;
      c.column = cur().column;
      c.name = identifier();
      expect(Tok::Eq, err::kExpectedEquals);
      c.value = expr();
      s->consts.push_back(std::move(c));
    } while (accept(Tok::Comma));
    return s;
  }

  std::unique_ptr<Stmt> redim(const Token& at) {
    auto s = make_stmt(StmtKind::ReDim, at);
    s->preserve = accept(Kw::Preserve);
    do {
      ReDimItem item;
      auto n = make(ExprKind::Name, cur());
      n->name = identifier();
      item.target = std::move(n);
      expect(Tok::LParen, err::kExpectedLParen);
      do item.bounds.push_back(expr());
      while (accept(Tok::Comma));
      expect(Tok::RParen, err::kExpectedRParen);
      s->redims.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return s;
  }

  std::unique_ptr<Stmt> if_statement(Context ctx) {
    const Token& t = cur();
    next();
    auto s = make_stmt(StmtKind::If, t);
    s->exprs.push_back(expr());
    expect_kw(Kw::Then, err::kExpectedThen);
    if (!is(Tok::Newline) && !is(Tok::End)) {
      // Single-line form: If c Then a : b Else c : d
      ++single_if_;
      s->blocks.push_back(inline_block(ctx));
      if (accept(Kw::Else)) {
        s->has_else = true;
        s->blocks.push_back(inline_block(ctx));
      }
      --single_if_;
      // Tolerate a closing "End If" on the same line.
      if (is(Kw::End) && peek().kw == Kw::If) { next(); next(); }
      return s;
    }
    s->blocks.push_back(block(ctx));
    for (;;) {
      if (is(Kw::ElseIf)) {
        next();
        s->exprs.push_back(expr());
        expect_kw(Kw::Then, err::kExpectedThen);
        if (!is(Tok::Newline)) {
          ++single_if_;
          s->blocks.push_back(inline_block(ctx));
          --single_if_;
          Block rest = block(ctx);
          for (auto& r : rest) s->blocks.back().push_back(std::move(r));
        } else {
          s->blocks.push_back(block(ctx));
        }
        continue;
      }
      if (is(Kw::Else)) {
        next();
        s->has_else = true;
        s->blocks.push_back(block(ctx));
      }
      break;
    }
    expect_kw(Kw::End, err::kExpectedEnd);
    expect_kw(Kw::If, err::kExpectedIf);
    return s;
  }

  std::unique_ptr<Stmt> select(Context ctx) {
    const Token& t = cur();
    next();
    expect_kw(Kw::Case, err::kExpectedCase);
    auto s = make_stmt(StmtKind::Select, t);
    s->exprs.push_back(expr());
    end_of_statement();
    skip_separators();
    while (accept(Kw::Case)) {
      CaseClause c;
      if (accept(Kw::Else)) {
        c.is_else = true;
      } else {
        do {
          CaseValue v;
          if (accept(Kw::Is)) {
            v.form = CaseValue::Form::Is;
            switch (cur().type) {
              case Tok::Eq: v.op = Op::Eq; break;
              case Tok::Ne: v.op = Op::Ne; break;
              case Tok::Lt: v.op = Op::Lt; break;
              case Tok::Le: v.op = Op::Le; break;
              case Tok::Gt: v.op = Op::Gt; break;
              case Tok::Ge: v.op = Op::Ge; break;
              default: fail(err::kSyntaxError);
            }
            next();
            v.a = concat_level();
          } else {
            v.a = expr();
            if (accept(Kw::To)) {
              v.form = CaseValue::Form::Range;
              v.b = expr();
            }
          }
          c.values.push_back(std::move(v));
        } while (accept(Tok::Comma));
      }
      c.body = block(ctx);
      const bool was_else = c.is_else;
      s->cases.push_back(std::move(c));
      if (was_else) break;
    }
    expect_kw(Kw::End, err::kExpectedEnd);
    expect_kw(Kw::Select, err::kExpectedSelect);
    return s;
  }

  std::unique_ptr<Stmt> for_statement(Context ctx) {
    const Token& t = cur();
    next();
    if (accept(Kw::Each)) {
      auto s = make_stmt(StmtKind::ForEach, t);
      s->name = identifier();
      expect_kw(Kw::In, err::kExpectedIn);
      s->exprs.push_back(expr());
      s->blocks.push_back(block(ctx));
      expect_kw(Kw::Next, err::kExpectedNext);
      if (is(Tok::Ident) && !is_reserved(cur().kw)) next();
      return s;
    }
    auto s = make_stmt(StmtKind::For, t);
    s->name = identifier();
    expect(Tok::Eq, err::kExpectedEquals);
    s->exprs.push_back(expr());
    expect_kw(Kw::To, err::kExpectedTo);
    s->exprs.push_back(expr());
    if (accept(Kw::Step)) s->exprs.push_back(expr());
    s->blocks.push_back(block(ctx));
    expect_kw(Kw::Next, err::kExpectedNext);
    if (is(Tok::Ident) && !is_reserved(cur().kw)) next();
    return s;
  }

  std::unique_ptr<Stmt> do_loop(Context ctx) {
    const Token& t = cur();
    next();
    auto s = make_stmt(StmtKind::DoLoop, t);
    if (accept(Kw::While)) { s->loop_kind = LoopKind::PreWhile; s->exprs.push_back(expr()); }
    else if (accept(Kw::Until)) { s->loop_kind = LoopKind::PreUntil; s->exprs.push_back(expr()); }
    else if (!at_statement_end()) fail(err::kExpectedWhileUntilOrEnd);
    s->blocks.push_back(block(ctx));
    expect_kw(Kw::Loop, err::kExpectedLoop);
    if (s->loop_kind == LoopKind::None) {
      if (accept(Kw::While)) { s->loop_kind = LoopKind::PostWhile; s->exprs.push_back(expr()); }
      else if (accept(Kw::Until)) { s->loop_kind = LoopKind::PostUntil; s->exprs.push_back(expr()); }
    }
    return s;
  }

  std::unique_ptr<Stmt> exit_statement(const Token& t) {
    next();
    auto s = make_stmt(StmtKind::Exit, t);
    if (accept(Kw::Do)) s->exit_kind = ExitKind::Do;
    else if (accept(Kw::For)) s->exit_kind = ExitKind::For;
    else if (accept(Kw::Function)) s->exit_kind = ExitKind::Function;
    else if (accept(Kw::Sub)) s->exit_kind = ExitKind::Sub;
    else if (accept(Kw::Property)) s->exit_kind = ExitKind::Property;
    else fail(err::kInvalidExit);
    return s;
  }

  std::unique_ptr<Stmt> procedure(Context ctx, bool pub, bool is_default) {
    const Token& t = cur();
    auto p = std::make_unique<Procedure>();
    p->is_public = pub;
    p->is_default = is_default;
    p->line = t.line;
    p->column = t.column;
    Kw end_kw;
    if (accept(Kw::Sub)) { p->kind = ProcKind::Sub; end_kw = Kw::Sub; }
    else if (accept(Kw::Function)) { p->kind = ProcKind::Function; end_kw = Kw::Function; }
    else {
      expect_kw(Kw::Property, err::kExpectedProperty);
      end_kw = Kw::Property;
      if (ctx != Context::Class) fail(err::kMustBeInsideClass);
      if (accept(Kw::Get)) p->kind = ProcKind::PropertyGet;
      else if (accept(Kw::Let)) p->kind = ProcKind::PropertyLet;
      else if (accept(Kw::Set)) p->kind = ProcKind::PropertySet;
      else fail(err::kExpectedLetSetOrGet);
    }
    if (is_default && p->kind != ProcKind::PropertyGet && p->kind != ProcKind::Function &&
        p->kind != ProcKind::Sub)
      fail(err::kDefaultOnlyOnPropertyGet);
    p->name = identifier();
    if (accept(Tok::LParen)) {
      if (!is(Tok::RParen)) {
        do {
          Param prm;
          if (accept(Kw::ByVal)) prm.by_val = true;
          else accept(Kw::ByRef);
          prm.name = identifier();
          if (accept(Tok::LParen)) {
            expect(Tok::RParen, err::kExpectedRParen);
            prm.is_array = true;
          }
          p->params.push_back(std::move(prm));
        } while (accept(Tok::Comma));
      }
      expect(Tok::RParen, err::kExpectedRParen);
    }
    if ((p->kind == ProcKind::PropertyLet || p->kind == ProcKind::PropertySet) && p->params.empty())
      fail(err::kPropertyNeedsArgument);
    if (ctx == Context::Class && p->params.size() &&
        (platform::iequals(p->name, "Class_Initialize") || platform::iequals(p->name, "Class_Terminate")))
      fail(err::kInitializeTerminateArguments);
    end_of_statement();
    p->body = block(Context::Procedure);
    expect_kw(Kw::End, err::kExpectedEnd);
    if (!accept(end_kw)) {
      fail(end_kw == Kw::Sub ? err::kExpectedSub : end_kw == Kw::Function ? err::kExpectedFunction : err::kExpectedProperty);
    }
    auto s = make_stmt(StmtKind::ProcDecl, t);
    s->proc = std::move(p);
    return s;
  }

  std::unique_ptr<Stmt> class_decl() {
    const Token& t = cur();
    next();
    auto c = std::make_unique<ClassDecl>();
    c->line = t.line;
    c->column = t.column;
    c->name = identifier();
    end_of_statement();
    for (;;) {
      skip_separators();
      if (is(Kw::End)) break;
      if (is(Tok::End)) fail(err::kExpectedEnd);
      const Token& m = cur();
      bool pub = true;
      bool is_default = false;
      if (accept(Kw::Private)) pub = false;
      else if (accept(Kw::Public)) {
        if (accept(Kw::Default)) is_default = true;
      } else if (accept(Kw::Dim)) {
        add_fields(*c, m, true);
        end_of_statement();
        continue;
      }
      if (at_procedure_decl()) {
        auto s = procedure(Context::Class, pub, is_default);
        c->procs.push_back(std::move(s->proc));
      } else if (&m != &cur()) {
        if (is_default) fail(err::kDefaultOnlyOnProcedures);
        add_fields(*c, m, pub);
      } else {
        fail(err::kExpectedStatement);
      }
      end_of_statement();
    }
    expect_kw(Kw::End, err::kExpectedEnd);
    expect_kw(Kw::Class, err::kExpectedClass);
    auto s = make_stmt(StmtKind::ClassDecl, t);
    s->cls = std::move(c);
    return s;
  }

  void add_fields(ClassDecl& c, const Token& at, bool pub) {
    auto s = dim(at, pub, Context::Class);
    for (auto& v : s->vars) c.fields.emplace_back(std::move(v), pub);
  }

  // ---------------------------------------------------------------------------------------------
  // Expressions, lowest precedence first

  // A chain of operators or members makes a deep tree; compiling and running it recurse along it.
  static void deepen(Expr& e) {
    int d = 0;
    for (const auto& c : e.children)
      if (c) d = std::max(d, c->depth);
    e.depth = d + 1;
    if (e.depth > kMaxTreeDepth) throw SyntaxError(err::kOutOfStackSpace, e.line, e.column);
  }

  ExprPtr binary(Op op, ExprPtr l, ExprPtr r, const Token& at) {
    auto e = make(ExprKind::Binary, at);
    e->op = op;
    e->children.push_back(std::move(l));
    e->children.push_back(std::move(r));
    deepen(*e);
    return e;
  }

  ExprPtr expr() {
    Depth d(*this);
    return imp_level();
  }
  ExprPtr imp_level() {
    auto l = eqv_level();
    while (is(Kw::Imp)) { const Token& t = cur(); next(); l = binary(Op::Imp, std::move(l), eqv_level(), t); }
    return l;
  }
  ExprPtr eqv_level() {
    auto l = xor_level();
    while (is(Kw::Eqv)) { const Token& t = cur(); next(); l = binary(Op::Eqv, std::move(l), xor_level(), t); }
    return l;
  }
  ExprPtr xor_level() {
    auto l = or_level();
    while (is(Kw::Xor)) { const Token& t = cur(); next(); l = binary(Op::Xor, std::move(l), or_level(), t); }
    return l;
  }
  ExprPtr or_level() {
    auto l = and_level();
    while (is(Kw::Or)) { const Token& t = cur(); next(); l = binary(Op::Or, std::move(l), and_level(), t); }
    return l;
  }
  ExprPtr and_level() {
    auto l = not_level();
    while (is(Kw::And)) { const Token& t = cur(); next(); l = binary(Op::And, std::move(l), not_level(), t); }
    return l;
  }
  ExprPtr not_level() {
    if (is(Kw::Not)) {
      Depth d(*this);
      const Token& t = cur();
      next();
      auto e = make(ExprKind::Unary, t);
      e->op = Op::Not;
      e->children.push_back(not_level());
      return e;
    }
    return compare_level();
  }
  ExprPtr compare_level() {
    auto l = concat_level();
    for (;;) {
      Op op;
      switch (cur().type) {
        case Tok::Eq: op = Op::Eq; break;
        case Tok::Ne: op = Op::Ne; break;
        case Tok::Lt: op = Op::Lt; break;
        case Tok::Le: op = Op::Le; break;
        case Tok::Gt: op = Op::Gt; break;
        case Tok::Ge: op = Op::Ge; break;
        default:
          if (is(Kw::Is)) { op = Op::Is; break; }
          return l;
      }
      const Token& t = cur();
      next();
      // "=<" and "=>" are accepted as "<=" and ">=".
      if (op == Op::Eq && is(Tok::Lt) && !cur().space_before) { op = Op::Le; next(); }
      else if (op == Op::Eq && is(Tok::Gt) && !cur().space_before) { op = Op::Ge; next(); }
      // "a <> Not b": Not takes the rest of the comparison as its operand.
      l = binary(op, std::move(l), is(Kw::Not) ? not_level() : concat_level(), t);
    }
  }
  ExprPtr concat_level() {
    auto l = additive();
    while (is(Tok::Amp)) { const Token& t = cur(); next(); l = binary(Op::Concat, std::move(l), additive(), t); }
    return l;
  }
  ExprPtr additive() {
    auto l = mod_level();
    for (;;) {
      if (is(Tok::Plus)) { const Token& t = cur(); next(); l = binary(Op::Add, std::move(l), mod_level(), t); }
      else if (is(Tok::Minus)) { const Token& t = cur(); next(); l = binary(Op::Sub, std::move(l), mod_level(), t); }
      else return l;
    }
  }
  ExprPtr mod_level() {
    auto l = intdiv_level();
    while (is(Kw::Mod)) { const Token& t = cur(); next(); l = binary(Op::Mod, std::move(l), intdiv_level(), t); }
    return l;
  }
  ExprPtr intdiv_level() {
    auto l = mul_level();
    while (is(Tok::Backslash)) { const Token& t = cur(); next(); l = binary(Op::IntDiv, std::move(l), mul_level(), t); }
    return l;
  }
  ExprPtr mul_level() {
    auto l = unary();
    for (;;) {
      if (is(Tok::Star)) { const Token& t = cur(); next(); l = binary(Op::Mul, std::move(l), unary(), t); }
      else if (is(Tok::Slash)) { const Token& t = cur(); next(); l = binary(Op::Div, std::move(l), unary(), t); }
      else return l;
    }
  }
  // "^" binds looser than a sign, as in Windows' VBScript: -3^2 is 9, 2^-2 is 0.25.
  ExprPtr unary() { return power(); }
  ExprPtr power() {
    auto l = signed_operand();
    while (is(Tok::Caret)) {
      const Token& t = cur();
      next();
      l = binary(Op::Pow, std::move(l), signed_operand(), t);
    }
    return l;
  }
  ExprPtr signed_operand() {
    if (is(Tok::Minus) || is(Tok::Plus)) {
      Depth d(*this);
      const Token& u = cur();
      const bool neg = is(Tok::Minus);
      next();
      auto r = make(ExprKind::Unary, u);
      r->op = neg ? Op::Neg : Op::Plus;
      r->children.push_back(signed_operand());
      return r;
    }
    return postfix(false);
  }

  // A primary with its member and call suffixes. In a statement's head a "(" after a blank ends
  // the chain, so "f (a), b" passes "(a)" by value as the first of two arguments.
  ExprPtr postfix(bool statement_head) {
    Depth d(*this);
    ExprPtr e = primary();
    for (;;) {
      if (is(Tok::Dot) && (!cur().space_before || cur().after_continuation)) {
        const Token& t = cur();
        next();
        auto m = make(ExprKind::Member, t);
        m->line = e->line;
        m->column = e->column;
        m->name = member_name();
        m->children.push_back(std::move(e));
        deepen(*m);
        e = std::move(m);
        continue;
      }
      if (is(Tok::LParen)) {
        if (statement_head && (cur().space_before || (stop_at_ && pos_ == stop_at_))) break;
        if (e->kind == ExprKind::Literal) break;
        // "(F)(3)" calls F; other parenthesised values are not called.
        if (e->kind == ExprKind::Paren &&
            (cur().space_before || (e->children[0]->kind != ExprKind::Name && e->children[0]->kind != ExprKind::Member)))
          break;
        e = call_suffix(std::move(e));
        continue;
      }
      break;
    }
    return e;
  }

  // "(args)" after a callee; an empty place is an omitted argument.
  ExprPtr call_suffix(ExprPtr callee) {
    const std::size_t paren = pos_;
    const Token& t = cur();
    next();
    auto c = make(ExprKind::Call, t);
    c->line = callee->line;
    c->column = callee->column;
    c->children.push_back(std::move(callee));
    if (!is(Tok::RParen)) {
      for (;;) {
        if (is(Tok::Comma)) c->children.push_back(nullptr);
        else if (is(Tok::RParen)) { c->children.push_back(nullptr); break; }
        else c->children.push_back(expr());
        if (!accept(Tok::Comma)) break;
      }
    }
    expect(Tok::RParen, err::kExpectedRParen);
    deepen(*c);
    last_call_paren_ = paren;
    return c;
  }

  ExprPtr primary() {
    const Token& t = cur();
    switch (t.type) {
      case Tok::Integer: {
        auto e = make(ExprKind::Literal, t);
        e->value = t.long_literal || t.int_value > 32767 || t.int_value < -32768
                       ? Variant::from_i4(static_cast<std::int32_t>(t.int_value))
                       : Variant::from_i2(static_cast<std::int16_t>(t.int_value));
        next();
        return e;
      }
      case Tok::Real: {
        auto e = make(ExprKind::Literal, t);
        e->value = Variant::from_r8(t.real_value);
        next();
        return e;
      }
      case Tok::String: {
        auto e = make(ExprKind::Literal, t);
        e->value = Variant::from_string(t.text);
        next();
        return e;
      }
      case Tok::Date: {
        auto e = make(ExprKind::Date, t);
        e->name = t.text;
        next();
        return e;
      }
      case Tok::LParen: {
        next();
        auto e = make(ExprKind::Paren, t);
        e->children.push_back(expr());
        expect(Tok::RParen, err::kExpectedRParen);
        return e;
      }
      case Tok::Dot: {
        // ".name" inside With.
        next();
        auto e = make(ExprKind::Member, t);
        e->name = member_name();
        return e;
      }
      case Tok::Ident: break;
      default: fail(err::kExpectedExpression);
    }
    switch (t.kw) {
      case Kw::True: case Kw::False: {
        auto e = make(ExprKind::Literal, t);
        e->value = Variant::from_bool(t.kw == Kw::True);
        next();
        return e;
      }
      case Kw::Empty: { auto e = make(ExprKind::Literal, t); next(); return e; }
      case Kw::Null: { auto e = make(ExprKind::Literal, t); e->value = Variant::null(); next(); return e; }
      case Kw::Nothing: { auto e = make(ExprKind::Nothing, t); next(); return e; }
      case Kw::Me: { auto e = make(ExprKind::Me, t); next(); return e; }
      case Kw::New: {
        next();
        auto e = make(ExprKind::New, t);
        e->name = identifier();
        return e;
      }
      default:
        if (is_reserved(t.kw)) fail(err::kExpectedExpression);
        break;
    }
    auto e = make(ExprKind::Name, t);
    e->name = identifier();
    return e;
  }

  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int blocks_ = 0;
  int single_if_ = 0;
  std::size_t last_call_paren_ = 0;  // where the last call's "(" stood
  std::size_t stop_at_ = 0;          // a statement's head ends before the "(" here
};

}  // namespace

ast::Program parse_program(std::string_view source, int first_line) {
  return Parser(tokenize(source, first_line)).program();
}

ast::ExprPtr parse_expression(std::string_view source) {
  return Parser(tokenize(source)).expression_only();
}

}  // namespace script
