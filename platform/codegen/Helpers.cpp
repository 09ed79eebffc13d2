/*
 * Builds, in the language-neutral form of the Ir types, the bodies of functions that generated
 * programs call. CatalogueHelper maps a catalogue index to a function; its numeric bodies test the
 * arguments first, then the domain, then compute, and return NaN where there is no finite result.
 * Indices without a numeric case go through LogicExpression, which also serves callers that want
 * the bare gate expression. PrimitiveFallback spells a primitive through simpler ones and leaves
 * argument checks to the bodies above. Bodies refer to one another by name, so a function is
 * usable only together with those it calls.
 */
#include "platform/codegen/Helpers.h"

#include <map>

#include "platform/engine/FunctionCatalogue.h"

namespace codegen {

using namespace ir;

namespace {

// Shared leaves of the bodies below; the spellings must match the names that Params gives out, or
// a body would refer to an undeclared variable.
const Expr X = Name("x"), Y = Name("y"), Z = Name("z"), W = Name("w");

// NaN unless every argument is finite.
Stmt Defined(std::initializer_list<Expr> args)
{
    // Needs at least one argument: the first test replaces this empty expression and later ones
    // are joined to it with Or. For x and y the result is "if x is not finite or y is not finite,
    // return NaN".
    Expr cond;
    bool first = true;
    for (const Expr& a : args) {
        Expr nf = Not(Finite(a));
        cond = first ? nf : Or(cond, nf);
        first = false;
    }
    return IfReturn(cond, NaN());
}

// v, or NaN where it is not finite.
std::vector<Stmt> Def(Expr v)
{
    // The local holds the result so that it is computed once and then tested. This catches
    // overflow from finite arguments: 1e200 * 1e200 is infinite and becomes NaN. A body joined in
    // front must not declare a "v" of its own.
    return {Local("v", std::move(v)), IfReturn(Not(Finite(Name("v"))), NaN()), Return(Name("v"))};
}

// Arity must be 0 to 4, the size of the table.
std::vector<std::string> Params(int arity)
{
    static const char* names[] = {"x", "y", "z", "w"};
    return std::vector<std::string>(names, names + arity);
}

Expr P(const char* name, Expr a) { return Prim(name, {std::move(a)}); }
Expr P2(const char* name, Expr a, Expr b) { return Prim(name, {std::move(a), std::move(b)}); }

// Expects an index the catalogue knows, as the lookup is used unchecked; CatalogueHelper tests
// that first. The parameter count comes from the catalogue, so a body may use just the first names
// up to that arity.
Function Make(int index, std::vector<Stmt> body)
{
    const auto* f = engine::FindCatalogueFunction(index);
    Function fn;
    fn.Name = HelperName(index);
    fn.Params = Params(f->Arity);
    fn.Body = std::move(body);
    return fn;
}

// Keeps the order: the guards in the first list run before the computation in the second.
std::vector<Stmt> Join(std::vector<Stmt> a, const std::vector<Stmt>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Stmt> Compare(Expr cond) { return {Defined({X, Y}), IfReturn(std::move(cond), Num(1)), Return(Num(0))}; }

// Each operand must be finite, even the one that is not chosen: a y that is not finite gives NaN
// although z would be returned.
std::vector<Stmt> Choose3(Expr cond) { return {Defined({X, Y, Z}), IfReturn(std::move(cond), Y), Return(Z)}; }

std::vector<Stmt> Choose4(Expr cond) { return {Defined({X, Y, Z, W}), IfReturn(std::move(cond), Z), Return(W)}; }

} // namespace

// The four operator symbols cannot stand in an identifier, so "+" becomes "gepAdd"; other symbols
// are appended as they are. An unknown index gives an empty name.
std::string HelperName(int index)
{
    const auto* f = engine::FindCatalogueFunction(index);
    if (!f)
        return {};
    static const std::map<std::string, std::string> ops = {{"+", "Add"}, {"-", "Sub"}, {"*", "Mul"}, {"/", "Div"}};
    const auto it = ops.find(f->Symbol);
    return "gep" + (it != ops.end() ? it->second : std::string(f->Symbol));
}

// The indices of x + y, x - y, x * y and -x, as CatalogueHelper builds them.
bool IsInlineFunction(int index) { return index == 0 || index == 1 || index == 2 || index == 17; }

std::optional<Function> CatalogueHelper(int index)
{
    // Make and the logic part at the end use the catalogue entry without a test, so unknown
    // indices must leave here.
    if (!engine::FindCatalogueFunction(index))
        return std::nullopt;
    const Expr zero = Num(0), one = Num(1);
    switch (index) {
    case 0: return Make(index, Join({Defined({X, Y})}, Def(Add(X, Y))));
    case 1: return Make(index, Join({Defined({X, Y})}, Def(Sub(X, Y))));
    case 2: return Make(index, Join({Defined({X, Y})}, Def(Mul(X, Y))));
    // The zero test runs before the division, which some languages treat as an error. Def then
    // catches quotients that overflow, such as 1e300 / 1e-300.
    case 3: return Make(index, Join({Defined({X, Y}), IfReturn(Eq(Y, zero), NaN())}, Def(Div(X, Y))));
    // The root of a finite non-negative number is finite, so there is no check of the result,
    // unlike exp below.
    case 4: return Make(index, {Defined({X}), IfReturn(Lt(X, zero), NaN()), Return(P("sqrt", X))});
    case 5: return Make(index, Join({Defined({X})}, Def(P("exp", X))));
    case 6: return Make(index, {Defined({X}), IfReturn(Le(X, zero), NaN()), Return(P("log", X))});
    case 7: return Make(index, Join({Defined({X})}, Def(Mul(X, X))));
    case 8: return Make(index, Join({Defined({X})}, Def(Mul(Mul(X, X), X))));
    case 9: return Make(index, {Defined({X}), Return(P("cbrt", X))});
    case 10: return Make(index, {Defined({X}), Return(P("sin", X))});
    case 11: return Make(index, {Defined({X}), Return(P("cos", X))});
    case 12: return Make(index, {Defined({X}), Return(P("atan", X))});
    case 13: {
        // x^y: a negative base needs a whole exponent and takes the sign of
        // an odd one; a zero base needs a non-negative exponent.
        const Expr whole = Eq(P("floor", Y), Y);
        // y - 2 * floor(y / 2) is 1 for odd whole numbers of either sign: 3 - 2 * 1 = 1 and -3 - 2
        // * (-2) = 1.
        const Expr odd = Ne(Sub(Y, Mul(Num(2), P("floor", Div(Y, Num(2))))), zero);
        // Zero bases leave first, because "powpos" may be written through a logarithm. A negative
        // base then works on |x| and gets its sign back: (-2)^3 computes 8, finds 3 odd and
        // returns -8, while (-8)^0.5 stops at the whole-exponent test.
        std::vector<Stmt> body = {
            Defined({X, Y}),
            IfReturn(And(Eq(X, zero), Lt(Y, zero)), NaN()),
            IfReturn(And(Eq(X, zero), Eq(Y, zero)), one),
            IfReturn(Eq(X, zero), zero),
            IfReturn(And(Lt(X, zero), Not(whole)), NaN()),
            Local("v", P2("powpos", P("abs", X), Y)),
            IfReturn(Not(Finite(Name("v"))), NaN()),
            IfReturn(And(Lt(X, zero), odd), Neg(Name("v"))),
            Return(Name("v")),
        };
        return Make(index, std::move(body));
    }
    case 14: return Make(index, Join({Defined({X})}, Def(P2("powpos", Num(10), X))));
    case 15: return Make(index, {Defined({X}), IfReturn(Le(X, zero), NaN()), Return(P("log10", X))});
    // The result check matters for tiny x: 1 / 1e-310 exceeds the double range and becomes NaN.
    case 16: return Make(index, Join({Defined({X}), IfReturn(Eq(X, zero), NaN())}, Def(Div(one, X))));
    case 17: return Make(index, {Defined({X}), Return(Neg(X))});
    case 18: return Make(index, {Defined({X}), Return(P("abs", X))});
    case 19: return Make(index, {Defined({X}), Return(P("floor", X))});
    case 20: return Make(index, {Defined({X}), Return(P("ceil", X))});
    case 21: {
        // Halves away from zero, from the floor of |x|: exact for every double.
        const Expr a = Name("a"), f = Name("f");
        // Comparing the fraction avoids adding 0.5 first, which would round 0.49999999999999994 up
        // to 1. For -2.5, a is 2.5, f is 2 and the fraction is 0.5, so the result is -(2 + 1) =
        // -3.
        const Expr up = Ge(Sub(a, f), Num(0.5));
        return Make(index, {Defined({X}), Local("a", P("abs", X)), Local("f", P("floor", a)),
                            IfReturn(And(up, Lt(X, zero)), Neg(Add(f, one))), IfReturn(up, Add(f, one)),
                            IfReturn(Lt(X, zero), Neg(f)), Return(f)});
    }
    case 22:
        return Make(index, {Defined({X}), IfReturn(Gt(X, zero), one), IfReturn(Lt(X, zero), Num(-1)), Return(zero)});
    case 23: return Make(index, Join({Defined({X})}, Def(P("tan", X))));
    case 24: return Make(index, {Defined({X}), IfReturn(Gt(P("abs", X), one), NaN()), Return(P("asin", X))});
    case 25: return Make(index, {Defined({X}), IfReturn(Gt(P("abs", X), one), NaN()), Return(P("acos", X))});
    case 26: return Make(index, Join({Defined({X})}, Def(P("sinh", X))));
    case 27: return Make(index, Join({Defined({X})}, Def(P("cosh", X))));
    case 28: return Make(index, {Defined({X}), Return(P("tanh", X))});
    case 29: return Make(index, {Defined({X}), Return(P("asinh", X))});
    case 30: return Make(index, {Defined({X}), IfReturn(Lt(X, one), NaN()), Return(P("acosh", X))});
    // The limits themselves are excluded, unlike for asin and acos, because atanh is infinite at
    // -1 and 1.
    case 31: return Make(index, {Defined({X}), IfReturn(Ge(P("abs", X), one), NaN()), Return(P("atanh", X))});
    // No result check: with IEEE arithmetic a very negative x makes the exponential infinite and
    // the quotient 0.
    case 32: return Make(index, {Defined({X}), Return(Div(one, Add(one, P("exp", Neg(X)))))});
    case 33: return Make(index, {Defined({X}), Return(P("exp", Neg(Mul(X, X))))});
    case 34: return Make(index, {Defined({X}), IfReturn(Ge(X, zero), one), Return(zero)});
    case 35: return Make(index, Join({Defined({X}), Local("s", Mul(X, X))}, Def(Mul(Name("s"), Name("s")))));
    // Reuses the square: for x = 2, s is 4, s * s is 16 and the result is 32.
    case 36: return Make(index, Join({Defined({X}), Local("s", Mul(X, X))}, Def(Mul(Mul(Name("s"), Name("s")), X))));
    case 37: return Make(index, {Defined({X}), IfReturn(Lt(X, zero), NaN()), Return(P("sqrt", P("sqrt", X)))});
    case 38:
        // The power takes a positive base, so zero returns at once and the sign is put back at the
        // end: -32 gives s = 2 and returns -2.
        return Make(index, {Defined({X}), IfReturn(Eq(X, zero), X), Local("s", P2("powpos", P("abs", X), Num(0.2))),
                            IfReturn(Lt(X, zero), Neg(Name("s"))), Return(Name("s"))});
    case 39: return Make(index, Join({Defined({X})}, Def(P2("powpos", Num(2), X))));
    case 40: return Make(index, {Defined({X}), IfReturn(Le(X, zero), NaN()), Return(P("log2", X))});
    // Terms are added from left to right and just the final value is tested, so an overflow on the
    // way counts: 1e308 + 1e308 - 1e308 gives NaN although the exact sum fits.
    case 41: return Make(index, Join({Defined({X, Y, Z})}, Def(Add(Add(X, Y), Z))));
    case 42: return Make(index, Join({Defined({X, Y, Z, W})}, Def(Add(Add(Add(X, Y), Z), W))));
    case 43: return Make(index, Join({Defined({X, Y, Z})}, Def(Mul(Mul(X, Y), Z))));
    case 44: return Make(index, Join({Defined({X, Y, Z, W})}, Def(Mul(Mul(Mul(X, Y), Z), W))));
    case 50: return Make(index, Compare(Lt(X, Y)));
    case 51: return Make(index, Compare(Gt(X, Y)));
    case 52: return Make(index, Compare(Le(X, Y)));
    case 53: return Make(index, Compare(Ge(X, Y)));
    case 54: return Make(index, Compare(Eq(X, Y)));
    case 55: return Make(index, Compare(Ne(X, Y)));
    // Cases 56 to 61 compare x with zero and return y or z.
    case 56: return Make(index, Choose3(Lt(X, zero)));
    case 57: return Make(index, Choose3(Gt(X, zero)));
    case 58: return Make(index, Choose3(Le(X, zero)));
    case 59: return Make(index, Choose3(Ge(X, zero)));
    case 60: return Make(index, Choose3(Eq(X, zero)));
    case 61: return Make(index, Choose3(Ne(X, zero)));
    // Cases 62 to 67 compare x with y and return z or w.
    case 62: return Make(index, Choose4(Lt(X, Y)));
    case 63: return Make(index, Choose4(Gt(X, Y)));
    case 64: return Make(index, Choose4(Le(X, Y)));
    case 65: return Make(index, Choose4(Ge(X, Y)));
    case 66: return Make(index, Choose4(Eq(X, Y)));
    case 67: return Make(index, Choose4(Ne(X, Y)));
    // Returns one of its finite arguments, so the result needs no check; on a tie it returns x.
    case 92: return Make(index, {Defined({X, Y}), IfReturn(Lt(Y, X), Y), Return(X)});
    // Calls the two-argument minimum by name, so a program that holds this function or the next
    // must hold that of index 92 too. For 3, 1, 2 the inner call gives 1 and the outer one min(1,
    // 2) = 1.
    case 93: return Make(index, {Defined({X, Y, Z}), Return(Call(HelperName(92), {Call(HelperName(92), {X, Y}), Z}))});
    case 94:
        return Make(index,
                    {Defined({X, Y, Z, W}),
                     Return(Call(HelperName(92), {Call(HelperName(92), {Call(HelperName(92), {X, Y}), Z}), W}))});
    case 95: return Make(index, {Defined({X, Y}), IfReturn(Gt(Y, X), Y), Return(X)});
    // Like the minimum above, this and the next function depend on the function of index 95.
    case 96: return Make(index, {Defined({X, Y, Z}), Return(Call(HelperName(95), {Call(HelperName(95), {X, Y}), Z}))});
    case 97:
        return Make(index,
                    {Defined({X, Y, Z, W}),
                     Return(Call(HelperName(95), {Call(HelperName(95), {Call(HelperName(95), {X, Y}), Z}), W}))});
    // The sum is formed before the division, so two values near 1.7e308 overflow and give NaN.
    case 98: return Make(index, Join({Defined({X, Y})}, Def(Div(Add(X, Y), Num(2)))));
    case 99: return Make(index, Join({Defined({X, Y, Z})}, Def(Div(Add(Add(X, Y), Z), Num(3)))));
    case 100: return Make(index, Join({Defined({X, Y, Z, W})}, Def(Div(Add(Add(Add(X, Y), Z), W), Num(4)))));
    default: break;
    }
    // Logic functions on numbers: any value other than 0 counts as 1.
    std::vector<Expr> args;
    const auto* f = engine::FindCatalogueFunction(index);
    // Each parameter becomes a truth value first, since LogicExpression combines conditions, not
    // numbers. There is no Defined step in these functions.
    for (int a = 0; a < f->Arity; ++a)
        args.push_back(Ne(Name(Params(f->Arity)[a]), zero));
    // Passing false keeps exclusive-or out of the condition, which is then written with And, Or
    // and Not.
    if (auto e = LogicExpression(index, args, false))
        return Make(index, {IfReturn(*e, one), Return(zero)});
    return std::nullopt;
}

// The operands are conditions already. Returns nothing for indices below 10001, unknown ones, or
// fewer operands than the arity; extra operands are ignored.
std::optional<Expr> LogicExpression(int index, const std::vector<Expr>& a, bool withXor)
{
    const auto* f = engine::FindCatalogueFunction(index);
    if (!f || index < 10001 || static_cast<int>(a.size()) < f->Arity)
        return std::nullopt;
    // Without an exclusive-or operator it spells "one but not the other": for two true inputs both
    // halves are false, so the result is false.
    auto xorOf = [&](const Expr& p, const Expr& q) { return withXor ? Xor(p, q) : Or(And(p, Not(q)), And(Not(p), q)); };
    // A lambda rather than a value, because a[2] exists just for functions of three operands;
    // building it up front would read past the end for the others.
    auto maj = [&]() { return Or(Or(And(a[0], a[1]), And(a[0], a[2])), And(a[1], a[2])); };
    switch (index) {
    case 10001: return And(a[0], a[1]);
    case 10002: return Or(a[0], a[1]);
    case 10003: return Not(And(a[0], a[1]));
    case 10004: return Not(Or(a[0], a[1]));
    case 10005: return xorOf(a[0], a[1]);
    case 10006: return Not(xorOf(a[0], a[1]));
    case 10007: return Not(a[0]);
    // Selects by the first operand: a[1] when it is true, otherwise a[2]. The next case swaps the
    // two.
    case 10008: return Or(And(a[0], a[1]), And(Not(a[0]), a[2]));
    case 10009: return Or(And(Not(a[0]), a[1]), And(a[0], a[2]));
    case 10010: return maj();
    case 10011: return Not(maj());
    case 10012: return False();
    case 10013: return True();
    case 10014: return a[0];
    case 10015: return a[1];
    case 10016: return Not(a[0]);
    case 10017: return Not(a[1]);
    case 10022: return And(Not(a[0]), a[1]);
    case 10023: return And(a[0], Not(a[1]));
    // Implication, false just for a[0] true and a[1] false; the next case is the reverse.
    case 10024: return Or(Not(a[0]), a[1]);
    case 10025: return Or(a[0], Not(a[1]));
    default: return std::nullopt;
    }
}

// Raises the first letter behind a prefix: "log2" becomes "gepFnLog2".
std::string PrimitiveHelperName(const std::string& name)
{
    std::string n = name;
    if (!n.empty())
        n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
    return "gepFn" + n;
}

// The bodies lean on further primitives, which may need a fallback in turn: acos uses asin, and
// asin uses atan and sqrt. Arguments are expected to be finite and within the domain, as the
// bodies of CatalogueHelper ensure.
std::optional<Function> PrimitiveFallback(const std::string& name)
{
    const double ln2 = 0.6931471805599453, ln10 = 2.302585092994046;
    // s and t are references by name; a body must declare the matching Local before using them.
    const Expr zero = Num(0), one = Num(1), s = Name("s"), t = Name("t");
    Function fn;
    fn.Name = PrimitiveHelperName(name);
    fn.Params = {"x"};
    if (name == "powpos") {
        fn.Params = {"x", "y"};
        // Holds for x above 0 because of the logarithm.
        fn.Body = {Return(P("exp", Mul(Y, P("log", X))))};
    } else if (name == "cbrt") {
        // The logarithm inside "powpos" rules out zero and negative bases, so zero returns itself
        // and -27 is computed as 3 and negated.
        fn.Body = {IfReturn(Eq(X, zero), X), Local("s", P2("powpos", P("abs", X), Num(1.0 / 3.0))),
                   IfReturn(Lt(X, zero), Neg(s)), Return(s)};
    } else if (name == "log2") {
        // Change of base: for 8, 2.0794 / 0.6931 = 3.
        fn.Body = {Return(Div(P("log", X), Num(ln2)))};
    } else if (name == "log10") {
        fn.Body = {Return(Div(P("log", X), Num(ln10)))};
    } else if (name == "asinh") {
        // Works on |x| because for large negative x the sum x + sqrt(x * x + 1) would cancel to 0.
        // Above 1e8 the 1 under the root is lost in rounding, so log(2|x|) is enough, and
        // squaring, which would overflow near 1e155, is avoided.
        fn.Body = {
            Local("s", P("abs", X)), IfReturn(Gt(s, Num(1e8)), Mul(Prim("sign1", {X}), Add(P("log", s), Num(ln2)))),
            Local("t", P("log", Add(s, P("sqrt", Add(Mul(s, s), one))))), IfReturn(Lt(X, zero), Neg(t)), Return(t)};
    } else if (name == "asin") {
        const double halfPi = 1.5707963267948966;
        // Both ends return first, as the divisor is 0 there. The product (1 - x)(1 + x) loses less
        // precision near the ends than 1 - x * x. For 0.5 the quotient is 0.5774, whose arctangent
        // is 0.5236.
        fn.Body = {IfReturn(Ge(X, one), Num(halfPi)), IfReturn(Le(X, Num(-1)), Num(-halfPi)),
                   Return(P("atan", Div(X, P("sqrt", Mul(Sub(one, X), Add(one, X))))))};
    } else if (name == "acos") {
        fn.Body = {Return(Sub(Num(1.5707963267948966), P("asin", X)))};
    } else if (name == "sign1") {
        // Gives 1 for zero, unlike the catalogue's sign function, so it can serve as a factor.
        fn.Body = {IfReturn(Lt(X, zero), Num(-1)), Return(one)};
    } else if (name == "acosh") {
        // Same cut as in asinh, again to keep the product from overflowing. At x = 1 the root is 0
        // and the result log(1) = 0.
        fn.Body = {IfReturn(Gt(X, Num(1e8)), Add(P("log", X), Num(ln2))),
                   Return(P("log", Add(X, P("sqrt", Mul(Sub(X, one), Add(X, one))))))};
    } else if (name == "atanh") {
        fn.Body = {Return(Mul(Num(0.5), P("log", Div(Add(one, X), Sub(one, X)))))};
    } else if (name == "sinh") {
        // e^|x| / 2 as e^(|x| - ln 2) for large x: finite up to the end of
        // the double range, where e^|x| alone overflows.
        fn.Body = {IfReturn(Gt(X, Num(20)), P("exp", Sub(X, Num(ln2)))),
                   IfReturn(Lt(X, Num(-20)), Neg(P("exp", Sub(Neg(X), Num(ln2))))),
                   Return(Div(Sub(P("exp", X), P("exp", Neg(X))), Num(2)))};
    } else if (name == "cosh") {
        // Beyond 20 the smaller exponential is about e^-40, or 4e-18, of the larger one, below the
        // resolution of a double, so it is dropped.
        fn.Body = {IfReturn(Gt(P("abs", X), Num(20)), P("exp", Sub(P("abs", X), Num(ln2)))),
                   Return(Div(Add(P("exp", X), P("exp", Neg(X))), Num(2)))};
    } else if (name == "tanh") {
        // Beyond 20 the result rounds to 1 or -1. Without the cut, x = 400 would make t infinite
        // and the quotient NaN.
        fn.Body = {IfReturn(Gt(X, Num(20)), one), IfReturn(Lt(X, Num(-20)), Num(-1)),
                   Local("t", P("exp", Mul(Num(2), X))), Return(Div(Sub(t, one), Add(t, one)))};
    } else if (name == "floor") {
        // Truncation goes towards zero, so it lands above negative fractions: -2.5 gives -2, which
        // is greater than x, and becomes -3.
        fn.Body = {Local("t", P("trunc", X)), IfReturn(Gt(t, X), Sub(t, one)), Return(t)};
    } else if (name == "ceil") {
        // The mirror case: 2.5 truncates to 2, which is below x, and becomes 3.
        fn.Body = {Local("t", P("trunc", X)), IfReturn(Lt(t, X), Add(t, one)), Return(t)};
    } else if (name == "abs") {
        fn.Body = {IfReturn(Lt(X, zero), Neg(X)), Return(X)};
    } else {
        // Primitives such as exp, log, atan and trunc have no simpler spelling here, so the
        // grammar has to supply them.
        return std::nullopt;
    }
    return fn;
}

} // namespace codegen
