/*
 * Builds small language-neutral programs as plain value trees: a function is a name, parameters
 * and a flat list of statements, whose expressions nest by holding their operands. The builder
 * functions fill just the fields that a kind uses and leave the rest at their defaults, so a
 * reader must look at the kind first. Nothing here checks operand counts or types. There are no
 * blocks or loops: branching is limited to a conditional return, so code that needs more must
 * express it as a choice between values.
 */
#pragma once
#include <string>
#include <vector>

namespace codegen::ir {

// A language-neutral expression: what the generators write out in each
// language's spelling.
struct Expr {
    // Num reads Value, Input reads Index, and Name, Prim and Call read Text; operators take their
    // operands from Args, left one first, so Sub of 5 and 3 means 5 - 3.
    enum class Op {
        Num,
        Name,
        Input,
        Prim,
        Call,
        Add,
        Sub,
        Mul,
        Div,
        Neg,
        Lt,
        Gt,
        Le,
        Ge,
        Eq,
        Ne,
        And,
        Or,
        Not,
        Finite,
        NaN,
        True,
        False,
        ToNum,
        ToBool,
        Xor
    };
    // A default expression is the number 0, which is also what an unused Cond or Value of a
    // statement holds.
    Op Kind = Op::Num;
    double Value = 0;
    std::string Text; // Name, Prim, Call: the name
    int Index = 0;    // Input: variable index
    // Operands are held by value, so a node owns its subtree and a copy copies all of it. A vector
    // of the type still being defined is allowed since C++17.
    std::vector<Expr> Args;
};

// A statement of a function body. Locals hold numbers, or truth values when
// Boolean is set.
struct Stmt {
    enum class Kind {
        Local,
        Assign,
        IfReturn,
        Return,
        // Stops with a message that names the function to write (the
        // grammar's "fail"): the code of a function that could not be
        // written must not give a number.
        Fail
    };
    Kind Type = Kind::Return;
    std::string Name;
    // Meaningful for IfReturn; the builders of the other kinds leave it at its default.
    Expr Cond;
    Expr Value;
    // Set through Local; Assign leaves it false, however the local it writes to was declared.
    bool Boolean = false;
};

// A helper function of numbers.
struct Function {
    std::string Name;
    std::vector<std::string> Params;
    std::vector<Stmt> Body;
};

inline Expr Num(double v)
{
    Expr e;
    e.Kind = Expr::Op::Num;
    e.Value = v;
    return e;
}
inline Expr Name(std::string n)
{
    Expr e;
    e.Kind = Expr::Op::Name;
    e.Text = std::move(n);
    return e;
}
inline Expr Input(int i)
{
    Expr e;
    e.Kind = Expr::Op::Input;
    e.Index = i;
    return e;
}
// Takes the operand list as given: the caller must pass as many as the operator needs.
inline Expr Make(Expr::Op op, std::vector<Expr> args)
{
    Expr e;
    e.Kind = op;
    e.Args = std::move(args);
    return e;
}
inline Expr Prim(std::string n, std::vector<Expr> args)
{
    Expr e = Make(Expr::Op::Prim, std::move(args));
    e.Text = std::move(n);
    return e;
}
inline Expr Call(std::string n, std::vector<Expr> args)
{
    Expr e = Make(Expr::Op::Call, std::move(args));
    e.Text = std::move(n);
    return e;
}
// A kind of its own, not Num with a NaN in Value, so it is recognised without testing the number.
inline Expr NaN() { return Make(Expr::Op::NaN, {}); }
inline Expr True() { return Make(Expr::Op::True, {}); }
inline Expr False() { return Make(Expr::Op::False, {}); }
inline Expr Add(Expr a, Expr b) { return Make(Expr::Op::Add, {std::move(a), std::move(b)}); }
inline Expr Sub(Expr a, Expr b) { return Make(Expr::Op::Sub, {std::move(a), std::move(b)}); }
inline Expr Mul(Expr a, Expr b) { return Make(Expr::Op::Mul, {std::move(a), std::move(b)}); }
inline Expr Div(Expr a, Expr b) { return Make(Expr::Op::Div, {std::move(a), std::move(b)}); }
inline Expr Neg(Expr a) { return Make(Expr::Op::Neg, {std::move(a)}); }
inline Expr Lt(Expr a, Expr b) { return Make(Expr::Op::Lt, {std::move(a), std::move(b)}); }
inline Expr Gt(Expr a, Expr b) { return Make(Expr::Op::Gt, {std::move(a), std::move(b)}); }
inline Expr Le(Expr a, Expr b) { return Make(Expr::Op::Le, {std::move(a), std::move(b)}); }
inline Expr Ge(Expr a, Expr b) { return Make(Expr::Op::Ge, {std::move(a), std::move(b)}); }
inline Expr Eq(Expr a, Expr b) { return Make(Expr::Op::Eq, {std::move(a), std::move(b)}); }
inline Expr Ne(Expr a, Expr b) { return Make(Expr::Op::Ne, {std::move(a), std::move(b)}); }
inline Expr And(Expr a, Expr b) { return Make(Expr::Op::And, {std::move(a), std::move(b)}); }
inline Expr Or(Expr a, Expr b) { return Make(Expr::Op::Or, {std::move(a), std::move(b)}); }
inline Expr Xor(Expr a, Expr b) { return Make(Expr::Op::Xor, {std::move(a), std::move(b)}); }
inline Expr Not(Expr a) { return Make(Expr::Op::Not, {std::move(a)}); }
inline Expr Finite(Expr a) { return Make(Expr::Op::Finite, {std::move(a)}); }
inline Expr ToNum(Expr a) { return Make(Expr::Op::ToNum, {std::move(a)}); }
inline Expr ToBool(Expr a) { return Make(Expr::Op::ToBool, {std::move(a)}); }

inline Stmt Local(std::string n, Expr v, bool boolean = false)
{
    Stmt s;
    s.Type = Stmt::Kind::Local;
    s.Name = std::move(n);
    s.Value = std::move(v);
    s.Boolean = boolean;
    return s;
}
inline Stmt Assign(std::string n, Expr v)
{
    Stmt s;
    s.Type = Stmt::Kind::Assign;
    s.Name = std::move(n);
    s.Value = std::move(v);
    return s;
}
inline Stmt IfReturn(Expr c, Expr v)
{
    Stmt s;
    s.Type = Stmt::Kind::IfReturn;
    s.Cond = std::move(c);
    s.Value = std::move(v);
    return s;
}
inline Stmt Return(Expr v)
{
    Stmt s;
    s.Type = Stmt::Kind::Return;
    s.Value = std::move(v);
    return s;
}

inline Stmt Fail()
{
    Stmt s;
    s.Type = Stmt::Kind::Fail;
    return s;
}

} // namespace codegen::ir
