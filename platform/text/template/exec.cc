// Execution: walks a parsed tree over a data value, as Go's text/template.
#include "platform/fmt/fmt.h"
#include "platform/text/template/exec.h"

namespace tmpl {
namespace {

// A value with its static type: a map element has Go's interface{} type,
// which messages name until a pipeline stage unwraps it.
struct Val {
  Value v;
  // Set where EvalField reads a map element and cleared by EvalPipeline. So for a string element,
  // `.m.k.X` fails naming type interface {}, while `(.m.k).X` fails naming the element's own type.
  bool iface = false;
  std::string StaticType() const { return iface ? "interface {}" : v.TypeName(); }
};

// Carries nothing: err_ is filled before the throw, and Run catches it and returns err_, so
// callers get an ordinary error value.
struct Failure {};

// Evaluates one tree against one data value. Run walks the top-level nodes. An action goes through
// EvalPipeline, then EvalCommand for each stage, which picks an evaluator by the kind of the
// stage's first word. Operands come back in through EvalArg, which may recurse into a whole
// pipeline. The evaluators share node_, the node that messages point at, so each calls At before
// it can fail.
class State {
 public:
  State(const Tree& tree, const FuncTable& funcs, bool missing_error, const Writer& w)
      : tree_(tree), funcs_(funcs), missing_error_(missing_error), w_(w) {}

  errors::Error Run(const Value& data);

 private:
  using Args = std::vector<Node*>;
  // Reads node_ for both the position and the quoted source, so the caller must have called At
  // with the node to blame.
  [[noreturn]] void Errorf(const std::string& msg) {
    err_ = errors::Error(fmt::Sprintf("template: %s: executing %q at <%s>: %s",
                                      ErrorLocation(tree_, node_), tree_.name,
                                      NodeString(node_), msg));
    throw Failure{};
  }
  void At(const Node* n) { node_ = n; }
  void Write(std::string_view s) {
    // A writer's error is returned as it came, without the template prefix that Errorf adds.
    if (errors::Error e = w_(s)) {
      err_ = std::move(e);
      throw Failure{};
    }
  }

  Val EvalPipeline(const Val& dot, const Node* pipe);
  Val EvalCommand(const Val& dot, const Node* cmd, const Val* final);
  void NotAFunction(const Args& args, const Val* final);
  Val EvalFieldNode(const Val& dot, const Node* field, const Args& args, const Val* final);
  Val EvalChainNode(const Val& dot, const Node* chain, const Args& args, const Val* final);
  Val EvalVariableNode(const Val& dot, const Node* var, const Args& args, const Val* final);
  Val EvalFieldChain(const Val& dot, Val receiver, const Node* node,
                     const std::vector<std::string>& idents, size_t first, const Args& args,
                     const Val* final);
  Val EvalField(const std::string& name, const Args& args, const Val* final,
                const Val& receiver);
  Val EvalFunction(const Val& dot, const Node* ident, const Node* cmd, const Args& args,
                   const Val* final);
  Val EvalArg(const Val& dot, const Func* param, const Node* n);
  Val ValidateType(const Val& value, const Func* param);
  Val IdealConstant(const Node* n);

  const Tree& tree_;
  const FuncTable& funcs_;
  bool missing_error_;
  const Writer& w_;
  Val root_;
  const Node* node_ = nullptr;
  errors::Error err_;
};

errors::Error State::Run(const Value& data) {
  root_ = Val{data, false};
  try {
    // Output goes to the writer node by node, so text written before a failing action stays
    // written. Nodes that are neither text nor action produce nothing.
    for (const Node* n : tree_.root) {
      At(n);
      if (n->type == NodeType::kText) {
        Write(n->text);
      } else if (n->type == NodeType::kAction) {
        Val v = EvalPipeline(root_, n->node);
        At(n);
        Write(ActionText(v.v));
      }
    }
  } catch (const Failure&) {
    return err_;
  }
  return errors::Error();
}

Val State::EvalPipeline(const Val& dot, const Node* pipe) {
  At(pipe);
  Val value;
  const Val* final = nullptr;
  for (const Node* cmd : pipe->args) {
    value = EvalCommand(dot, cmd, final);
    value.iface = false;
    // The next stage gets this result as its last argument. Pointing at value and then assigning
    // to it is fine, because EvalCommand has returned its own Val before the assignment happens.
    final = &value;
  }
  return value;
}

void State::NotAFunction(const Args& args, const Val* final) {
  // args includes the command's own first word, so size 1 means no arguments were written. EvalArg
  // may pass an empty list, but then final is null, which keeps args[0] from being read.
  if (args.size() > 1 || final != nullptr) {
    Errorf(fmt::Sprintf("can't give argument to non-function %s", NodeString(args[0])));
  }
}

Val State::EvalCommand(const Val& dot, const Node* cmd, const Val* final) {
  const Node* first = cmd->args[0];
  // These kinds take the argument list themselves, or, for a pipe, refuse it here. The constants
  // below share one refusal, made after At so the message points at the constant.
  switch (first->type) {
    case NodeType::kField: return EvalFieldNode(dot, first, cmd->args, final);
    case NodeType::kChain: return EvalChainNode(dot, first, cmd->args, final);
    case NodeType::kIdentifier: return EvalFunction(dot, first, cmd, cmd->args, final);
    case NodeType::kPipe:
      NotAFunction(cmd->args, final);
      return EvalPipeline(dot, first);
    case NodeType::kVariable: return EvalVariableNode(dot, first, cmd->args, final);
    default: break;
  }
  At(first);
  NotAFunction(cmd->args, final);
  switch (first->type) {
    case NodeType::kBool: return Val{Value::Bool(first->truth)};
    case NodeType::kDot: return dot;
    case NodeType::kNil: Errorf("nil is not a command");
    case NodeType::kNumber: return IdealConstant(first);
    case NodeType::kString: return Val{Value(first->text)};
    default: break;
  }
  Errorf(fmt::Sprintf("can't evaluate command %q", NodeString(first)));
}

// A number constant where no type is asked for: Go's rules pick the type
// from its spelling.
Val State::IdealConstant(const Node* n) {
  std::string_view t = n->text;
  // A hex integer may hold an 'e' that is a digit: 0x1e3 is the int 483, not a float. A 'p'
  // exponent makes it a float after all.
  bool hex_int = t.size() > 2 && t[0] == '0' && (t[1] | 0x20) == 'x' &&
                 t.find_first_of("pP") == std::string_view::npos;
  // Spelling decides, not value: 1e3 has is_int set as well but yields a float, while 1000 yields
  // an int. Runes are excluded because their text can contain these letters, as in 'e', which is
  // the int 101.
  if (n->is_float && !hex_int && !n->is_rune && t.find_first_of(".eEpP") != std::string_view::npos) {
    return Val{Value::Float(n->float_value)};
  }
  if (n->is_int) return Val{Value::Int(n->int_value)};
  // Reached by constants such as 9223372036854775808, which fit uint64 but not int64.
  if (n->is_uint) Errorf(fmt::Sprintf("%s overflows int", n->text));
  return Val{};
}

Val State::EvalFieldNode(const Val& dot, const Node* field, const Args& args, const Val* final) {
  At(field);
  return EvalFieldChain(dot, dot, field, field->idents, 0, args, final);
}

Val State::EvalChainNode(const Val& dot, const Node* chain, const Args& args, const Val* final) {
  At(chain);
  if (chain->node->type == NodeType::kNil) {
    Errorf(fmt::Sprintf("indirection through explicit nil in %s", NodeString(chain)));
  }
  // With no parameter type given, EvalArg returns the value unchecked. That works for the
  // parenthesized pipelines and identifiers that the parser puts under a chain, since EvalArg
  // handles those before it looks at param.
  Val pipe = EvalArg(dot, nullptr, chain->node);
  return EvalFieldChain(dot, pipe, chain, chain->idents, 0, args, final);
}

Val State::EvalVariableNode(const Val& dot, const Node* var, const Args& args, const Val* final) {
  At(var);
  // idents[0] is the "$" itself. Alone it means the root data; otherwise the walk starts from the
  // root at index 1, so `$.A` looks up just A.
  if (var->idents.size() == 1) {
    NotAFunction(args, final);
    return root_;
  }
  return EvalFieldChain(dot, root_, var, var->idents, 1, args, final);
}

Val State::EvalFieldChain(const Val& dot, Val receiver, const Node* node,
                          const std::vector<std::string>& idents, size_t first,
                          const Args& args, const Val* final) {
  size_t n = idents.size();
  // Arguments belong to the last name only. In `.A.B x`, A is read bare and B is given x.
  for (size_t i = first; i + 1 < n; ++i) receiver = EvalField(idents[i], {}, nullptr, receiver);
  return EvalField(idents[n - 1], args, final, receiver);
}

Val State::EvalField(const std::string& name, const Args& args, const Val* final,
                     const Val& receiver) {
  const Value& r = receiver.v;
  // A missing value stays missing down the chain: unless missing_error_ is set, `.a.b` with no a
  // yields an invalid value instead of an error.
  if (!r.valid()) {
    if (missing_error_) Errorf(fmt::Sprintf("nil data; no entry for key %q", name));
    return Val{};
  }
  bool has_args = args.size() > 1 || final != nullptr;
  switch (r.kind()) {
    case Value::Kind::kRecord:
      if (const Value* f = r.Find(name)) {
        if (has_args) Errorf(fmt::Sprintf("%s has arguments but cannot be invoked as function", name));
        return Val{*f};
      }
      break;
    case Value::Kind::kMap: {
      if (has_args) Errorf(fmt::Sprintf("%s is not a method but has arguments", name));
      const Value* e = r.Find(name);
      // An entry that is present but holds an invalid value is treated the same as an absent key.
      if (e == nullptr || !e->valid()) {
        if (missing_error_) Errorf(fmt::Sprintf("map has no entry for key %q", name));
        return Val{};
      }
      return Val{*e, true};
    }
    case Value::Kind::kPointer: {
      const PointerType* t = r.pointer_type();
      bool known = false;
      for (const auto& f : t->fields) known = known || f == name;
      // The name is checked before the pointer, so an unknown field on a null pointer is reported
      // as an unknown field, not as a nil dereference.
      if (!known || !t->get) break;
      if (r.pointer() == nullptr) {
        Errorf(fmt::Sprintf("nil pointer evaluating %s.%s", receiver.StaticType(), name));
      }
      if (has_args) Errorf(fmt::Sprintf("%s has arguments but cannot be invoked as function", name));
      return Val{t->get(r.pointer(), name)};
    }
    default: break;
  }
  Errorf(fmt::Sprintf("can't evaluate field %s in type %s", name, receiver.StaticType()));
}

Val State::EvalFunction(const Val& dot, const Node* ident, const Node* cmd, const Args& args,
                        const Val* final) {
  At(ident);
  const Func* found = FindFunc(funcs_, ident->text);
  if (found == nullptr) Errorf(fmt::Sprintf("%q is not a defined function", ident->text));
  const Func& fn = *found;
  size_t nargs = args.empty() ? 0 : args.size() - 1;
  size_t num_in = nargs + (final != nullptr ? 1 : 0);
  // Functions take exactly one argument, either written or piped in: `f x` and `x | f` both count
  // 1, while `x | f y` counts 2 and fails. Past this check, nargs is 1 or final is not null, which
  // the next line relies on.
  if (num_in != 1) {
    Errorf(fmt::Sprintf("wrong number of args for %s: want 1 got %d", ident->text, num_in));
  }
  Val arg = nargs == 1 ? EvalArg(dot, &fn, args[1]) : ValidateType(*final, &fn);
  // A function with no callable yields an invalid value, but its argument has already been
  // evaluated and type-checked.
  if (!fn.call) return Val{};
  errors::Result<Value> r = fn.call(arg.v);
  if (!r.ok()) {
    // Moves the blame from the argument, where evaluation left it, to the whole command.
    At(cmd);
    Errorf(fmt::Sprintf("error calling %s: %v", ident->text, r.error()));
  }
  return Val{r.has_value() ? *r : Value()};
}

// A nil value of the parameter's type, or an error where none exists.
Val ValidNil(const Func* param) {
  // Both callers reject string parameters first, so what falls through here is kAny, for which nil
  // is simply an invalid value.
  if (param->param == Func::Param::kPointer) return Val{Value::Pointer(nullptr, param->pointer)};
  return Val{};
}

Val State::ValidateType(const Val& value, const Func* param) {
  // A null param means no type is asked for, and the value keeps its iface mark. The typed returns
  // below rebuild the Val and so drop it.
  if (param == nullptr) return value;
  if (!value.v.valid()) {
    if (param->param == Func::Param::kString) Errorf("invalid value; expected string");
    return ValidNil(param);
  }
  const Value& v = value.v;
  switch (param->param) {
    case Func::Param::kAny: return Val{v};
    case Func::Param::kString:
      if (v.kind() == Value::Kind::kString) return Val{v};
      break;
    case Func::Param::kPointer:
      if (param->pointer == nullptr) return Val{v};
      // Pointer types match by identity or, failing that, by name, so two descriptors with the
      // same name are interchangeable. A parameter without a pointer type accepts any value.
      if (v.kind() == Value::Kind::kPointer &&
          (v.pointer_type() == param->pointer || v.pointer_type()->name == param->pointer->name)) {
        return Val{v};
      }
      break;
  }
  Errorf(fmt::Sprintf("wrong type for value; expected %s; got %s", param->ParamType(),
                      v.TypeName()));
}

Val State::EvalArg(const Val& dot, const Func* param, const Node* n) {
  At(n);
  // These kinds are evaluated first and checked against param afterwards. The constants below go
  // the other way: param selects which literals are accepted. A null param must therefore not
  // reach kNil or the second switch.
  switch (n->type) {
    case NodeType::kDot: return ValidateType(dot, param);
    case NodeType::kNil:
      if (param->param == Func::Param::kString) Errorf("cannot assign nil to string");
      return ValidNil(param);
    case NodeType::kField:
      // The list holds just the field itself, which counts as no arguments, like the empty lists
      // below.
      return ValidateType(EvalFieldNode(dot, n, {const_cast<Node*>(n)}, nullptr), param);
    case NodeType::kVariable: return ValidateType(EvalVariableNode(dot, n, {}, nullptr), param);
    case NodeType::kPipe: return ValidateType(EvalPipeline(dot, n), param);
    // The empty list gives a count of 0, so a bare function name used as an argument fails with
    // "want 1 got 0". It has to be written as `(f x)`.
    case NodeType::kIdentifier: return ValidateType(EvalFunction(dot, n, n, {}, nullptr), param);
    case NodeType::kChain: return ValidateType(EvalChainNode(dot, n, {}, nullptr), param);
    default: break;
  }
  switch (param->param) {
    case Func::Param::kString:
      if (n->type == NodeType::kString) return Val{Value(n->text)};
      Errorf(fmt::Sprintf("expected string; found %s", NodeString(n)));
    case Func::Param::kAny:
      if (n->type == NodeType::kBool) return Val{Value::Bool(n->truth)};
      if (n->type == NodeType::kNumber) return IdealConstant(n);
      if (n->type == NodeType::kString) return Val{Value(n->text)};
      break;
    case Func::Param::kPointer: break;
  }
  Errorf(fmt::Sprintf("can't handle %s for arg of type %s", NodeString(n), param->ParamType()));
}

}  // namespace

errors::Error Execute(const Tree& tree, const FuncTable& funcs, bool missing_error, const Writer& w,
                      const Value& data) {
  // State keeps references to the tree, functions and writer, so it lives only for this call.
  return State(tree, funcs, missing_error, w).Run(data);
}

}  // namespace tmpl
