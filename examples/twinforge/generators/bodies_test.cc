// The copy methods and bodies as written (before formatting), and the
// fatal cases of body generation, on hand-built type graphs.
#include <gtest/gtest.h>

#include "examples/twinforge/generators/deepcopy.h"
#include "examples/twinforge/generators/testing_test.h"

namespace generators {
namespace {

using testing::Graph;
using testing::kPkg;

// Runs generateFor alone with a fresh generator, so the text returned holds just the statements
// that fill *out, with no func line, no closing "return" and no nil check. The generator gets
// allTypes true and no bounding directories. A snippet error fails the test but does not stop it,
// and the text is still returned.
std::string Body(Graph& g, types::Type* t) {
  auto gen = NewGenDeepCopy("d", kPkg, {}, true, false);
  auto c = testing::ContextFor(g, *gen);
  generator::Buffer b;
  generator::SnippetWriter sw(&b, c.get(), "$", "$");
  gen->generateFor(t, sw);
  EXPECT_FALSE(sw.Error()) << sw.Error().Message();
  return b.str();
}

// Runs the whole of GenerateType, so the text holds the doc comments, func lines and bodies of
// each method written for t. A caller that expects an error passes err and gets it together with
// the text written before it; without err, an error fails the test.
std::string Methods(Graph& g, types::Type* t, errors::Error* err = nullptr) {
  auto gen = NewGenDeepCopy("d", kPkg, {}, true, false);
  auto c = testing::ContextFor(g, *gen);
  generator::Buffer b;
  errors::Error e = gen->GenerateType(c.get(), t, &b);
  if (err) *err = e;
  else EXPECT_FALSE(e) << e.Message();
  return b.str();
}

// Pairs each kind of type with the exact statements written for it. The strings are the raw text
// before gofmt, so odd spacing and closing braces such as "**out = **in}" are part of what is
// checked.
TEST(DeepCopyBodies, ByKind) {
  Graph g;
  types::Type* i = g.Builtin("int");
  types::Type* s = g.Builtin("string");
  types::Type* plain = g.Named("Plain");
  g.Members(plain, {{"A", i}, {"B", s}});
  types::Type* withPtr = g.Named("WithPtr");
  types::Type* boxed = g.Named("Boxed");
  // Boxed holds a pointer and Plain does not, and that decides how pointers to them are copied: Q
  // must call DeepCopyInto on the new Boxed, while R can assign the whole struct with "**out =
  // **in".
  g.Members(boxed, {{"P", g.Ptr(i)}});
  g.Members(withPtr, {{"P", g.Ptr(i)}, {"Q", g.Ptr(boxed)}, {"R", g.Ptr(plain)}});
  types::Type* strs = g.Slice(s);
  // The map values are slices, so each one is copied into its own variable outVal before it is
  // stored. A nil slice is stored as nil and does not become an empty one.
  types::Type* multi = g.Alias("Multi", g.Map(s, strs));
  // An empty struct has nothing below it to copy, so the loop assigns val directly and needs no
  // outVal.
  types::Type* set = g.Alias("Set", g.Map(s, g.Unnamed("struct{}", types::Struct)));
  types::Type* list = g.Alias("List", g.Slice(withPtr));
  types::Type* plains = g.Alias("Plains", g.Slice(plain));
  types::Type* iface = g.Named("Shape", types::Interface);
  // An interface member is copied through a method named "DeepCopy" plus the interface's name,
  // here DeepCopyShape. The body calls it only when the member is not nil.
  g.Method(iface, "DeepCopyShape", nullptr, {}, {iface});
  types::Type* holder = g.Named("Holder");
  g.Members(holder, {{"S", iface}, {"Inner", plain}, {"Deep", withPtr}});
  types::Type* copier = g.Named("Copier");
  // The user's DeepCopy has a pointer receiver and a pointer result. A member of type Copier still
  // goes through DeepCopyInto, which generateMethods writes around the user's DeepCopy; a *Copier
  // member can take the result of DeepCopy as it stands.
  g.Method(copier, "DeepCopy", g.Ptr(copier), {}, {g.Ptr(copier)});
  types::Type* byValue = g.Alias("ByValue", s);
  // DeepCopy returns a value here, so a *ByValue member cannot take the result directly: the body
  // puts it in x and stores &x.
  g.Method(byValue, "DeepCopy", byValue, {}, {byValue});
  types::Type* user = g.Named("User");
  g.Members(user, {{"C", copier}, {"PC", g.Ptr(copier)}, {"V", byValue}, {"PV", g.Ptr(byValue)}});

  struct Case {
    types::Type* t;
    std::string want;
  } cases[] = {
      {plain, "*out = *in\n"},
      {withPtr,
       "*out = *in\n"
       "if in.P != nil {\nin, out := &in.P, &out.P\n*out = new(int)\n**out = **in}\n"
       "if in.Q != nil {\nin, out := &in.Q, &out.Q\n*out = new(Boxed)\n"
       "(*in).DeepCopyInto(*out)\n}\n"
       "if in.R != nil {\nin, out := &in.R, &out.R\n*out = new(Plain)\n**out = **in}\n"},
      {multi,
       "*out = make(Multi, len(*in))\nfor key, val := range *in {\nvar outVal []string\n"
       "if val == nil { (*out)[key] = nil } else {\nin, out := &val, &outVal\n"
       "*out = make([]string, len(*in))\ncopy(*out, *in)\n}\n(*out)[key] = outVal\n}\n"},
      {set, "*out = make(Set, len(*in))\nfor key, val := range *in {\n(*out)[key] = val\n}\n"},
      {list,
       "*out = make(List, len(*in))\nfor i := range *in {\n"
       "(*in)[i].DeepCopyInto(&(*out)[i])\n}\n"},
      {plains, "*out = make(Plains, len(*in))\ncopy(*out, *in)\n"},
      {holder,
       "*out = *in\nif in.S != nil {\nout.S = in.S.DeepCopyShape()\n}\n"
       "out.Inner = in.Inner\nin.Deep.DeepCopyInto(&out.Deep)\n"},
      {user,
       "*out = *in\nin.C.DeepCopyInto(&out.C)\n"
       "if in.PC != nil {\nin, out := &in.PC, &out.PC\n*out = (*in).DeepCopy()\n}\n"
       "out.V = in.V.DeepCopy()\n"
       "if in.PV != nil {\nin, out := &in.PV, &out.PV\nx := (*in).DeepCopy()\n*out = &x\n}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(g, c.t), c.want) << c.t->String();
}

// A struct may refer to itself through pointers and slices: the nested body stops at the named
// struct with a call to its DeepCopyInto, where going on into its members would not end.
TEST(DeepCopyBodies, NestedThroughSelfReferringStruct) {
  Graph g;
  types::Type* n = g.Named("Node");
  // Kids takes the copy two levels down. Each level declares its own in and out, which hide the
  // outer ones, so the same pointer snippet serves for Next and for an element of Kids. Nil
  // elements are skipped and stay nil in the new slice.
  g.Members(n, {{"Next", g.Ptr(n)}, {"Kids", g.Slice(g.Ptr(n))}});
  EXPECT_EQ(Body(g, n),
            "*out = *in\nif in.Next != nil {\nin, out := &in.Next, &out.Next\n*out = new(Node)\n"
            "(*in).DeepCopyInto(*out)\n}\nif in.Kids != nil {\nin, out := &in.Kids, &out.Kids\n"
            "*out = make([]*Node, len(*in))\nfor i := range *in {\nif (*in)[i] != nil {\n"
            "in, out := &(*in)[i], &(*out)[i]\n*out = new(Node)\n(*in).DeepCopyInto(*out)\n}\n"
            "}\n}\n");
}

TEST(DeepCopyBodies, NamesHoldingDollarsGoThroughTheTemplateEngine) {
  // Only a hand-built graph has such names; the snippet holding one is run
  // as a template, as any other snippet with a "$".
  Graph g;
  // The part "$.x$" reads as a template action on a field that the arguments do not have, so the
  // engine prints "<no value>" in its place and the type comes out as "Odd<no value>".
  types::Type* odd = g.Named("Odd$.x$");
  g.Members(odd, {{"A", g.Builtin("int")}});
  types::Type* holder = g.Named("H");
  // The second member puts the dollars in a member name instead of a type name, so the snippets
  // that spell in.Q and out.Q are covered too.
  g.Members(holder, {{"P", g.Ptr(odd)}, {"Q$.y$", g.Slice(g.Builtin("int"))}});
  types::Type* m = g.Alias("M", g.Map(g.Builtin("string"), g.Ptr(odd)));
  auto gen = NewGenDeepCopy("d", kPkg, {}, true, false);
  auto c = testing::ContextFor(g, *gen);
  struct Case {
    types::Type* t;
    std::string want;
  } cases[] = {
      {holder,
       "*out = *in\nif in.P != nil {\nin, out := &in.P, &out.P\n*out = new(Odd<no value>)\n"
       "**out = **in}\nif in.Q<no value> != nil {\nin, out := &in.Q<no value>, &out.Q<no value>\n"
       "*out = make([]int, len(*in))\ncopy(*out, *in)\n}\n|<nil>"},
      {m,
       "*out = make(M, len(*in))\nfor key, val := range *in {\nvar outVal *Odd<no value>\n"
       "if val == nil { (*out)[key] = nil } else {\nin, out := &val, &outVal\n"
       "*out = new(Odd<no value>)\n**out = **in}\n(*out)[key] = outVal\n}\n|<nil>"},
  };
  for (const Case& cs : cases) {
    generator::Buffer b;
    generator::SnippetWriter sw(&b, c.get(), "$", "$");
    gen->generateFor(cs.t, sw);
    // Text and error are compared in one string: "|<nil>" at the end of each expected value means
    // that the writer ended without an error.
    EXPECT_EQ(b.str() + "|" + sw.Error().Message(), cs.want) << cs.t->String();
  }
}

// The methods of each of ts in turn, as one generator writes them.
std::vector<std::string> MethodsInTurn(Graph& g, const std::vector<types::Type*>& ts) {
  // One generator serves the whole list, unlike in Methods, so whatever it keeps from one type to
  // the next, such as rawNames_, is in play for the later types.
  auto gen = NewGenDeepCopy("d", kPkg, {}, true, false);
  auto c = testing::ContextFor(g, *gen);
  std::vector<std::string> out;
  for (types::Type* t : ts) {
    generator::Buffer b;
    errors::Error e = gen->GenerateType(c.get(), t, &b);
    EXPECT_FALSE(e) << e.Message();
    out.push_back(b.str());
  }
  return out;
}

// A type nested n slices deep around e.
types::Type* Slices(Graph& g, types::Type* e, int n) {
  // Each round wraps the type of the round before: n = 2 around int gives [][]int, and n = 0 gives
  // back e itself.
  for (int i = 0; i < n; i++) e = g.Slice(e);
  return e;
}

TEST(DeepCopyBodies, NestedBodiesMetAgainAreWrittenAlike) {
  Graph g;
  types::Type* s = g.Builtin("string");
  // The same type object is used for X, Y and W, and as the element of Z, so its body is met again
  // within one type, in another type and one level deeper.
  types::Type* multi = g.Map(s, g.Slice(g.Ptr(g.Builtin("int"))));
  types::Type* a = g.Named("A");
  g.Members(a, {{"X", multi}, {"Y", multi}, {"P", g.Ptr(a)}});
  types::Type* b = g.Named("B");
  g.Members(b, {{"Z", g.Slice(multi)}, {"W", multi}, {"Q", g.Ptr(a)}});
  // A comes a second time after B, to show that writing B leaves nothing behind that changes the
  // text of A.
  std::vector<std::string> got = MethodsInTurn(g, {a, b, a});
  ASSERT_EQ(got.size(), 3u);
  // Body starts from a new generator, so its text is what A gets with nothing written before. It
  // is searched for, not compared, because got[0] also holds the func lines and doc comments.
  EXPECT_NE(got[0].find(Body(g, a)), std::string::npos) << got[0];
  EXPECT_NE(got[1].find(Body(g, b)), std::string::npos) << got[1];
  EXPECT_EQ(got[2], got[0]);
}

TEST(DeepCopyBodies, NestedBodyMetAgainDeeperStillHitsTheDepthBound) {
  // Written first at depth 1, the body of deep fits; below 60 more slices
  // it goes past the bound.
  Graph g;
  // 150 slices stay under the bound of 200, while the 60 more around them in B make 210 and pass
  // it.
  types::Type* deep = Slices(g, g.Ptr(g.Builtin("int")), 150);
  types::Type* a = g.Named("A");
  g.Members(a, {{"X", deep}});
  types::Type* b = g.Named("B");
  g.Members(b, {{"Y", Slices(g, deep, 60)}});
  // Shows that A alone is accepted, so the exit checked next can only come from B.
  EXPECT_EQ(MethodsInTurn(g, {a}).size(), 1u);
  // The death test runs its statement in a child process, so the fatal exit does not end the test
  // program. A and B must share one call, and so one generator, for the body of deep to be met a
  // second time.
  EXPECT_EXIT(MethodsInTurn(g, {a, b}), ::testing::ExitedWithCode(255), "nested more than 200 deep");
}

// Each case is a type for which no body can be written. Generation must end the process with code
// 255 and a message that names the type at fault.
TEST(DeepCopyBodies, Fatal) {
  struct Case {
    const char* name;
    // The graph is passed in because it makes the types, so it has to live as long as the type
    // that build returns.
    std::function<types::Type*(Graph&)> build;
    // The message is matched as a regular expression, which is why stars, brackets and braces are
    // escaped where they occur.
    const char* message;
  } cases[] = {
      {"slice of itself",
       [](Graph& g) {
         types::Type* l = g.Named("L", types::Alias);
         // The alias is made first and gets its underlying type afterwards, since the slice can
         // only refer to L once L exists.
         l->Underlying = g.Slice(l);
         return l;
       },
       "Hit a recursive type example.com/api.L"},
      {"map of itself",
       [](Graph& g) {
         types::Type* m = g.Named("M", types::Alias);
         m->Underlying = g.Map(g.Builtin("string"), m);
         return m;
       },
       "Hit a recursive type example.com/api.M"},
      {"slice of pointers to itself",
       [](Graph& g) {
         types::Type* s = g.Named("S", types::Alias);
         // With a pointer in between, the type reported is *S and not S, so the expected message
         // starts with an escaped star.
         s->Underlying = g.Slice(g.Ptr(s));
         return s;
       },
       "Hit a recursive type \\*example.com/api.S"},
      {"empty interface member",
       [](Graph& g) {
         types::Type* t = g.Named("T");
         // An interface without a name gives no method name to call, so the message asks for a
         // named one.
         g.Members(t, {{"X", g.Unnamed("interface{}", types::Interface)}});
         return t;
       },
       R"(DeepCopy of "interface\{\}" is unsupported. Instead, use named interfaces)"},
      {"error member",
       [](Graph& g) {
         types::Type* e = g.Unnamed("error", types::Interface);
         // This interface has a name and a method, but not the DeepCopyerror that a member of it
         // would need, so it gets another message than the empty interface.
         g.Method(e, "Error", nullptr, {}, {g.Builtin("string")});
         types::Type* t = g.Named("T");
         g.Members(t, {{"Err", e}});
         return t;
       },
       "DeepCopy of member Err of example.com/api.T is unsupported: interface error has no "
       "method DeepCopyerror"},
      {"array member",
       [](Graph& g) {
         types::Type* t = g.Named("T");
         // The array type is both the member's type and the unsupported part, so the message shows
         // [2]int twice.
         g.Members(t, {{"A", g.Unnamed("[2]int", types::Array, g.Builtin("int"))}});
         return t;
       },
       R"(Hit an unsupported type \[2\]int for \[2\]int, from example.com/api.T)"},
      {"pointer key",
       [](Graph& g) {
         types::Type* i = g.Builtin("int");
         // Map keys are copied by plain assignment, as in "(*out)[key]", and a pointer key would
         // then be shared by both maps.
         return g.Alias("PM", g.Map(g.Ptr(i), i));
       },
       R"(Hit an unsupported type \*int for: example.com/api.PM)"},
      {"channel element",
       [](Graph& g) {
         return g.Alias("CS", g.Slice(g.Unnamed("chan int", types::Chan, g.Builtin("int"))));
       },
       "Hit an unsupported type chan int for example.com/api.CS"},
      {"interface itself",
       [](Graph& g) { return g.Named("I", types::Interface); },
       "Hit an interface type example.com/api.I. This should never happen."},
  };
  for (const Case& c : cases) {
    Graph g;
    // The type is built outside the death test, so only the writing of the body can account for
    // the exit.
    types::Type* t = c.build(g);
    EXPECT_EXIT(Body(g, t), ::testing::ExitedWithCode(255), c.message) << c.name;
  }
}

// Compares the whole text of both methods for a struct, which has pointer receivers, and for a
// slice type, which has value receivers.
TEST(DeepCopyMethods, StructAndReference) {
  Graph g;
  types::Type* plain = g.Named("Plain");
  g.Members(plain, {{"A", g.Builtin("int")}});
  EXPECT_EQ(Methods(g, plain),
            "// DeepCopyInto is an autogenerated deepcopy function, copying the receiver, "
            "writing into out. in must be non-nil.\n"
            "func (in *Plain) DeepCopyInto(out *Plain) {\n*out = *in\nreturn\n}\n\n"
            "// DeepCopy is an autogenerated deepcopy function, copying the receiver, creating "
            "a new Plain.\n"
            "func (in *Plain) DeepCopy() *Plain {\nif in == nil { return nil }\n"
            "out := new(Plain)\nin.DeepCopyInto(out)\nreturn out\n}\n\n");
  // A slice type can be nil itself, so its methods take the value. DeepCopyInto then opens an
  // inner block with "in:=&in" so that the body can use *in as it does for a struct, and DeepCopy
  // returns *out instead of out.
  types::Type* names = g.Alias("Names", g.Slice(g.Builtin("string")));
  EXPECT_EQ(Methods(g, names),
            "// DeepCopyInto is an autogenerated deepcopy function, copying the receiver, "
            "writing into out. in must be non-nil.\n"
            "func (in Names) DeepCopyInto(out *Names) {\n{in:=&in\n"
            "*out = make(Names, len(*in))\ncopy(*out, *in)\nreturn\n}\n}\n\n"
            "// DeepCopy is an autogenerated deepcopy function, copying the receiver, creating "
            "a new Names.\n"
            "func (in Names) DeepCopy() Names {\nif in == nil { return nil }\n"
            "out := new(Names)\nin.DeepCopyInto(out)\nreturn *out\n}\n\n");
}

// Covers which methods are left out when the user has written DeepCopy, DeepCopyInto or both, and
// that a generated DeepCopyInto calls the user's DeepCopy.
TEST(DeepCopyMethods, UserWrittenMethods) {
  Graph g;
  const std::string intoHead = "func (in *T) DeepCopyInto(out *T) {\n";
  const std::string copyHead = "func (in *T) DeepCopy() *T {\n";
  struct Case {
    bool ptrCopy, valCopy, into;
    // The first string must occur in the text and the second must not. In the last case the user
    // wrote both methods: the empty string is found in any text, so the real check is that no
    // "func" occurs.
    std::string has, hasNot;
  } cases[] = {
      {true, false, false, "clone := in.DeepCopy()\n*out = *clone\nreturn\n", copyHead},
      {false, true, false, "{\n*out = in.DeepCopy()\nreturn\n", copyHead},
      {false, false, true, copyHead, intoHead},
      {true, false, true, "", "func"},
  };
  for (const Case& c : cases) {
    Graph g;
    types::Type* t = g.Named("T");
    // The receiver and the result have the same form in both variants, as deepCopyMethod ends the
    // process on a mix of the two.
    if (c.ptrCopy) g.Method(t, "DeepCopy", g.Ptr(t), {}, {g.Ptr(t)});
    if (c.valCopy) g.Method(t, "DeepCopy", t, {}, {t});
    if (c.into) g.Method(t, "DeepCopyInto", g.Ptr(t), {g.Ptr(t)}, {});
    std::string text = Methods(g, t);
    EXPECT_NE(text.find(c.has), std::string::npos) << text;
    EXPECT_EQ(text.find(c.hasNot), std::string::npos) << text;
  }
}

TEST(DeepCopyMethods, InterfaceMethods) {
  Graph g;
  types::Type* i = g.Named("I", types::Interface, "a/b");
  types::Type* j = g.Named("J", types::Interface, "c/d");
  types::Type* t = g.Named("T");
  // With both copy methods written by the user, the text holds nothing but the interface methods
  // and can be compared as a whole.
  g.Method(t, "DeepCopy", g.Ptr(t), {}, {g.Ptr(t)});
  g.Method(t, "DeepCopyInto", g.Ptr(t), {g.Ptr(t)}, {});
  // The tags name J before I, hold an empty item between two commas and name a/b.I twice. The
  // methods still come out once each and sorted by full name, a/b.I before c/d.J.
  t->CommentLines = {"+cvn:twinforge:interfaces=c/d.J,,a/b.I", "+cvn:twinforge:interfaces=a/b.I"};
  std::string text = Methods(g, t);
  EXPECT_EQ(text,
            "// DeepCopyI is an autogenerated deepcopy function, copying the receiver, creating "
            "a new b.I.\nfunc (in *T) DeepCopyI() b.I {\nif c := in.DeepCopy(); c != nil {\n"
            "return c\n}\nreturn nil\n}\n\n"
            "// DeepCopyJ is an autogenerated deepcopy function, copying the receiver, creating "
            "a new d.J.\nfunc (in *T) DeepCopyJ() d.J {\nif c := in.DeepCopy(); c != nil {\n"
            "return c\n}\nreturn nil\n}\n\n");
  // The second tag turns the receiver into a value, so the method returns the copy itself,
  // "*in.DeepCopy()", and has no nil check.
  t->CommentLines = {"+cvn:twinforge:interfaces=a/b.I", "+cvn:twinforge:nonpointer-interfaces=true"};
  EXPECT_NE(Methods(g, t).find("func (in T) DeepCopyI() b.I {\nreturn *in.DeepCopy()}\n\n"),
            std::string::npos);
  (void)i;
  (void)j;
}

TEST(DeepCopyMethods, TypeNamesHoldingDollarsGoThroughTheTemplateEngine) {
  Graph g;
  // The type's name holds the very action that stands for an interface name. In the copy methods
  // there is no interface, so the second pass of fillTypes puts an empty string there and "Odd" is
  // left.
  types::Type* odd = g.Named("Odd$.type2|raw$");
  g.Members(odd, {{"A", g.Builtin("int")}});
  types::Type* list = g.Alias("L$", g.Slice(g.Builtin("int")));
  // The name is filled in before the interface name, which takes the
  // action it makes; a lone "$" leaves an action open and ends the methods.
  const std::string into =
      "// DeepCopyInto is an autogenerated deepcopy function, copying the receiver, writing "
      "into out. in must be non-nil.\n";
  EXPECT_EQ(Methods(g, odd),
            into +
                "func (in *Odd) DeepCopyInto(out *Odd) {\n*out = *in\nreturn\n}\n\n"
                "// DeepCopy is an autogenerated deepcopy function, copying the receiver, creating "
                "a new Odd.\nfunc (in *Odd) DeepCopy() *Odd {\nif in == nil { return nil }\n"
                "out := new(Odd)\nin.DeepCopyInto(out)\nreturn out\n}\n\n");
  errors::Error err;
  // The first snippet holds no type name and is written. The func line after it fails in the
  // template engine, and nothing more follows, so the text is that one comment.
  EXPECT_EQ(Methods(g, list, &err), into);
  EXPECT_TRUE(err);
}

// Each case is a tag that cannot be honoured. The error is returned, not fatal, so one run can
// compare its text.
TEST(DeepCopyMethods, InterfaceErrors) {
  struct Case {
    std::vector<std::string> lines;
    std::string err;
  } cases[] = {
      {{"+cvn:twinforge:interfaces=a/b.S"},
       R"(type "a/b.S" in cvn:twinforge:interfaces tag of type example.com/api.T is not an interface, but: "Struct")"},
      {{"+cvn:twinforge:interfaces=no/such.I"},
       R"(type "no/such.I" in cvn:twinforge:interfaces tag of type example.com/api.T is not an interface, but: "")"},
      {{"+cvn:twinforge:interfaces=a/b.I,c/d.I"},
       R"(interfaces "a/b.I" and "c/d.I" in cvn:twinforge:interfaces tag of type example.com/api.T share the name I)"},
      {{"+cvn:twinforge:nonpointer-interfaces=true", "+cvn:twinforge:nonpointer-interfaces=false"},
       R"(contradicting cvn:twinforge:nonpointer-interfaces value "false" found to previous value true)"},
  };
  for (const Case& c : cases) {
    Graph g;
    // Two interfaces with the same simple name in different packages: both would ask for a method
    // called DeepCopyI.
    g.Named("I", types::Interface, "a/b");
    g.Named("I", types::Interface, "c/d");
    g.Named("S", types::Struct, "a/b");
    types::Type* t = g.Named("T");
    g.Members(t, {{"A", g.Builtin("int")}});
    t->CommentLines = c.lines;
    errors::Error err;
    // The error is handed over together with the text, because GenerateType writes what it has
    // before it returns the error.
    std::string text = Methods(g, t, &err);
    EXPECT_EQ(err.Message(), c.err);
    EXPECT_NE(text.find("DeepCopy()"), std::string::npos);  // written before the error
  }
}

}  // namespace
}  // namespace generators
