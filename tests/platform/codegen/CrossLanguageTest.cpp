// Writes models of every category in each language, builds and runs the
// program with the language's own compiler or interpreter, and compares its
// outputs with the engine's. scripts/setup.sh installs every language's
// tools; a missing one skips that language outside CI and fails under CI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "CodegenFixtures.h"
#include "interfaces/ProblemCategory.h"
#include "platform/codegen/Grammar.h"
#include "platform/engine/UserFunctions.h"
#include "tests/support/MissingTools.h"

namespace {

namespace fs = std::filesystem;
using codegentest::Case;

// How a language's test program is made: file names, a driver that reads
// records from standard input and prints one value per line, and the
// commands that build and run it.
struct Language {
    // Shown in failure messages and test names, and also the key for Payload() and
    // LanguageNamed(). LoadGrammar() expects the grammar file to carry the same name.
    std::string Name;
    std::string GrammarFile;
    std::vector<std::string> Tools;
    std::string Package; // the Debian package that brings the tools
    // Replace() fills in {unit} for each case. The build commands find these files by pattern or
    // through the driver's own includes, so a change here must agree with Build and Declare.
    std::string UnitFile; // file of one model, from {unit}
    std::string DriverFile;
    // BuildAndRun() joins the driver in the order Prologue, Declare, MainBegin, Instantiate,
    // BodyBegin, Call, Epilogue. Declare, Instantiate and Call are repeated per case with {unit}
    // and {fn} filled in; the other parts are written once, unchanged. A part left empty adds
    // nothing.
    std::string Prologue, Declare, MainBegin, Instantiate, BodyBegin, Call, Epilogue;
    // Drivers that hold the records themselves (hardware test benches).
    std::function<std::string(const Case&, const std::map<std::string, std::string>&)> DeclareFor, CallFor;
    // Shell commands run inside the work folder, where a non-zero exit status fails the test. An
    // empty Build skips the build step, as the interpreted languages do.
    std::string Build, Run;
    // Passed on when the cases are chosen, so that a language limited to gates gets only logic
    // models.
    bool LogicOnly = false;
    bool LowerUnits = false; // unit names in lower case
};

// Reads one model's block: a line with the record count n and the input count v, then n records of
// v numbers. The buffer holds 8 inputs, so a model with more needs a larger one. Printing with
// %.17g keeps enough digits for a double to read back unchanged.
const char* kCRun = R"(#include <stdio.h>
typedef double (*Model)(const double d[]);
static int run(Model m)
{
    int n, v;
    double d[8];
    if (scanf("%d %d", &n, &v) != 2)
        return 1;
    for (int r = 0; r < n; ++r) {
        for (int i = 0; i < v; ++i)
            if (scanf("%lf", &d[i]) != 1)
                return 1;
        printf("%.17g\n", m(d));
    }
    return 0;
}
)";

// Builds the table that drives the parameterized tests and LanguageNamed(). Entries are copied
// into the list, so a block may start from the one before it; the C++ block does, which fixes its
// place right after C.
std::vector<Language> Languages()
{
    std::vector<Language> all;
    {
        Language l;
        l.Name = "C";
        l.GrammarFile = "c.grammar";
        l.Tools = {"gcc"};
        l.Package = "gcc";
        l.UnitFile = "{unit}.c";
        l.DriverFile = "main.c";
        l.Prologue = kCRun;
        l.Declare = "double {fn}(const double d[]);\n";
        l.MainBegin = "int main(void)\n{\n";
        l.Call = "    run({fn});\n";
        l.Epilogue = "    return 0;\n}\n";
        // Compiles the units and main.c in batches of 12 files, three compilers at a time, then
        // links. With -Werror a mere warning in generated code fails the build. A failed batch
        // makes xargs return non-zero, so the link is not tried.
        l.Build = "ls *.c | xargs -P 3 -n 12 gcc -std=c99 -O0 -Wall -Werror -c && gcc -o prog *.o -lm";
        l.Run = "./prog";
        all.push_back(l);
    }
    {
        // Starts as a copy of the C entry and keeps its MainBegin, Epilogue and Run. Whatever is
        // changed there for C changes here too.
        Language l = all.back();
        l.Name = "C++";
        l.GrammarFile = "cpp.grammar";
        l.Tools = {"g++"};
        l.Package = "g++";
        l.UnitFile = "{unit}.cpp";
        l.DriverFile = "main.cpp";
        // One translation unit: each model in a namespace of its own, the
        // standard headers read once before them.
        l.Prologue = std::string("#include <cmath>\n#include <limits>\n") + kCRun;
        // The unit's text is included inside a namespace named after it, so helpers with the same
        // name in two models do not clash. The headers read in the prologue are guarded, so a
        // repeated include of them inside the namespace adds nothing to it.
        l.Declare = "namespace {unit} {\n#include \"{unit}.cpp\"\n}\n";
        l.Call = "    run({unit}::{fn});\n";
        // Names main.cpp alone, because the units are already part of it through the includes.
        l.Build = "g++ -std=c++11 -O0 -Wall -Werror -o prog main.cpp";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Python";
        l.GrammarFile = "python.grammar";
        l.Tools = {"python3"};
        l.Package = "python3";
        l.UnitFile = "{unit}.py";
        l.DriverFile = "main.py";
        // Takes the whole input as one list of words and moves a shared position through it, so
        // the runs must come in the order the input was written. An exception becomes the word
        // "error", which Matches() accepts where the engine's value is undefined. repr gives
        // digits that read back to the same double.
        l.Prologue = R"(import sys
data = sys.stdin.read().split()
pos = 0
def run(m):
    global pos
    n = int(data[pos]); v = int(data[pos + 1]); pos += 2
    for r in range(n):
        d = [float(x) for x in data[pos:pos + v]]; pos += v
        try:
            print(repr(float(m(d))))
        except Exception:
            print("error")
)";
        l.Declare = "import {unit}\n";
        l.Call = "run({unit}.{fn})\n";
        l.Run = "python3 main.py";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Javascript";
        l.GrammarFile = "javascript.grammar";
        l.Tools = {"node"};
        l.Package = "nodejs";
        l.UnitFile = "{unit}.js";
        l.DriverFile = "main.js";
        // Evaluated as the scoring panel does: the call first, then the
        // model's text, the value of the whole text being the call's.
        l.Prologue = R"(const fs = require('fs');
const data = fs.readFileSync(0, 'utf8').split(/\s+/).filter(s => s.length);
let pos = 0;
function run(file, fn) {
    const code = fs.readFileSync(file, 'utf8');
    const n = +data[pos], v = +data[pos + 1];
    pos += 2;
    for (let r = 0; r < n; ++r) {
        const args = data.slice(pos, pos + v).map(a => "'" + a + "'");
        pos += v;
        const text = v == 1 ? "terminals = new Array();terminals[0]=" + args[0] + "; " + fn + "(terminals);" + code
                            : "terminals = new Array(" + args.join(",") + "); " + fn + "(terminals);\r\n" + code;
        let out;
        try { out = (0, eval)(text); } catch (e) { out = "error"; }
        console.log(String(out));
    }
}
)";
        // Passes names rather than a function, because the driver reads the unit's text and
        // evaluates it anew for every record. The call can stand before the definition since
        // function declarations are hoisted, and a declaration yields no value of its own, so the
        // call's result is the result of the text. Inputs arrive as quoted strings, so the model's
        // code has to turn them into numbers.
        l.Call = "run('{unit}.js', '{fn}');\n";
        l.Run = "node main.js";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Java";
        l.GrammarFile = "java.grammar";
        l.Tools = {"javac", "java"};
        l.Package = "default-jdk-headless";
        l.UnitFile = "{unit}.java";
        l.DriverFile = "Main.java";
        // Has no catch around the model, unlike the Python driver: an exception ends the program
        // with a non-zero status, and BuildAndRun() reports that as a failed run.
        l.Prologue = R"(import java.io.*;
import java.util.function.ToDoubleFunction;
public class Main {
    static StreamTokenizer in;
    static PrintStream out;
    static String next() throws IOException { in.nextToken(); return in.sval; }
    static void run(ToDoubleFunction<double[]> m) throws IOException {
        int n = Integer.parseInt(next()), v = Integer.parseInt(next());
        for (int r = 0; r < n; ++r) {
            double[] d = new double[v];
            for (int i = 0; i < v; ++i) d[i] = Double.parseDouble(next());
            out.println(m.applyAsDouble(d));
        }
    }
)";
        // The tokenizer's own number parsing knows no exponents, while the inputs are written like
        // 1.5e+00. Resetting the syntax and declaring the printable characters as word characters
        // delivers each number whole, for parseDouble to read.
        l.MainBegin = R"(    public static void main(String[] args) throws IOException {
        in = new StreamTokenizer(new BufferedReader(new InputStreamReader(System.in)));
        in.resetSyntax();
        in.wordChars(33, 126);
        in.whitespaceChars(0, 32);
        out = new PrintStream(new BufferedOutputStream(System.out), false);
)";
        l.Call = "        run({unit}::{fn});\n";
        // The buffered stream is created without automatic flushing, so values still in the buffer
        // would be lost at exit without this call.
        l.Epilogue = "        out.flush();\n    }\n}\n";
        l.Build = "javac -nowarn *.java";
        // Stops at the first compiler tier, which shortens the run of a program that calls each
        // model only a few times.
        l.Run = "java -Xshare:auto -XX:TieredStopAtLevel=1 -cp . Main";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Perl";
        l.GrammarFile = "perl.grammar";
        l.Tools = {"perl"};
        l.Package = "perl";
        l.UnitFile = "{unit}.pl";
        l.DriverFile = "main.pl";
        // eval catches a die inside the model, such as a division by zero, and leaves $out
        // undefined, which prints as "error". Adding 0 turns each input word into a number before
        // the model sees it.
        l.Prologue = R"(use strict;
my @data = split(' ', do { local $/; <STDIN> });
my $pos = 0;
sub run {
    my ($m) = @_;
    my ($n, $v) = @data[$pos, $pos + 1];
    $pos += 2;
    for (my $r = 0; $r < $n; ++$r) {
        my @d = map { $_ + 0 } @data[$pos .. $pos + $v - 1];
        $pos += $v;
        my $out = eval { $m->(\@d) };
        if (defined $out) { printf("%.17g\n", $out); } else { print "error\n"; }
    }
}
)";
        // The leading ./ makes require open the file in the work folder instead of searching @INC.
        l.Declare = "require './{unit}.pl';\n";
        // Takes a reference to a sub in the main package, so a unit has to define its function
        // there. The case number in the function's name keeps the models apart.
        l.Call = "run(\\&{fn});\n";
        l.Run = "perl main.pl";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "PHP";
        l.GrammarFile = "php.grammar";
        l.Tools = {"php"};
        l.Package = "php-cli";
        l.UnitFile = "{unit}.php";
        l.DriverFile = "main.php";
        // Catching \Throwable covers both exceptions and PHP's Error classes, such as the one for
        // a division by zero, and prints "error" for either.
        l.Prologue = R"(<?php
$data = preg_split('/\s+/', trim(file_get_contents('php://stdin')));
$pos = 0;
function run($m) {
    global $data, $pos;
    $n = (int)$data[$pos]; $v = (int)$data[$pos + 1]; $pos += 2;
    for ($r = 0; $r < $n; ++$r) {
        $d = array_map('floatval', array_slice($data, $pos, $v));
        $pos += $v;
        try { printf("%.17e\n", $m($d)); } catch (\Throwable $e) { echo "error\n"; }
    }
}
)";
        l.Declare = "require '{unit}.php';\n";
        // Becomes a qualified name such as '\GepUnit3\gepModel3', which PHP can call through the
        // string. It requires each unit to declare a namespace with the unit's name.
        l.Call = "run('\\{unit}\\{fn}');\n";
        // Warnings could otherwise land on standard output, where they would be taken for values
        // and shift the lines that follow.
        l.Run = "php -d error_reporting=0 main.php";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "R";
        l.GrammarFile = "r.grammar";
        l.Tools = {"Rscript"};
        l.Package = "r-base-core";
        l.UnitFile = "{unit}.R";
        l.DriverFile = "main.R";
        // Reads through file("stdin") because stdin() under Rscript need not mean the process's
        // standard input. Positions count from 1: with two inputs the header is at 1 and 2, the
        // first record is data[3:4], and pos then becomes 5. The <<- operator updates the global
        // pos, where a plain <- would only set a local one.
        l.Prologue = R"(data <- scan(file("stdin"), quiet = TRUE)
pos <- 1
run <- function(m) {
    n <- data[pos]; v <- data[pos + 1]; pos <<- pos + 2
    for (r in seq_len(n)) {
        d <- data[pos:(pos + v - 1)]; pos <<- pos + v
        out <- tryCatch(sprintf("%.17g", m(d)), error = function(e) "error")
        cat(out, "\n", sep = "")
    }
}
)";
        l.Declare = "source('{unit}.R')\n";
        l.Call = "run({fn})\n";
        l.Run = "Rscript --vanilla main.R";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Fortran";
        l.GrammarFile = "fortran.grammar";
        l.Tools = {"gfortran"};
        l.Package = "gfortran";
        l.UnitFile = "{unit}.f90";
        // The name stays outside the pattern gepunit*.f90, so the driver is not compiled along
        // with the units.
        l.DriverFile = "zmain.f90";
        l.LowerUnits = true;
        l.Prologue = "program main\n";
        // The use lines have to stand directly after the program line and before implicit none,
        // which is why MainBegin holds the latter.
        l.Declare = "    use {unit}\n";
        // The interface gives the argument a lower bound of 0, so d(0) is the first input, and
        // lets run accept any model function of this form.
        l.MainBegin = R"(    implicit none
    abstract interface
        function model(d) result(r)
            real(8), intent(in) :: d(0:)
            real(8) :: r
        end function model
    end interface
)";
        l.Call = "    call run({fn})\n";
        // Each read starts on a new line, which fits input that has the header and every record on
        // lines of their own. The E3 in the format reserves three exponent digits: without it a
        // value like 1E-300 may be printed with no letter E, and strtod would stop before the
        // exponent. The longest value takes 25 characters and fits the width of 26.
        l.Epilogue = R"(contains
    subroutine run(m)
        procedure(model) :: m
        integer :: n, v, k
        real(8) :: d(0:7)
        read(*, *) n, v
        do k = 1, n
            read(*, *) d(0:v - 1)
            write(*, '(ES26.17E3)') m(d(0:v - 1))
        end do
    end subroutine run
end program main
)";
        // Two stages are needed because zmain.f90 uses the units' modules, whose .mod files exist
        // only after the units are compiled.
        l.Build = "ls gepunit*.f90 | xargs -P 3 -n 16 gfortran -O0 -c && gfortran -O0 -o prog *.o zmain.f90";
        l.Run = "./prog";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Pascal";
        l.GrammarFile = "pascal.grammar";
        l.Tools = {"fpc"};
        l.Package = "fp-compiler";
        l.UnitFile = "{unit}.pas";
        l.DriverFile = "main.pas";
        l.LowerUnits = true;
        // The uses clause is left open on purpose. Declare adds ", gepunit0", ", gepunit1" and so
        // on, and the semicolon that opens MainBegin closes it.
        l.Prologue = "program main;\n{$mode objfpc}\nuses SysUtils, Math";
        l.Declare = ", {unit}";
        // Masking the floating-point exceptions lets poles and overflows yield infinities or NaN
        // instead of stopping the model. Those are then printed as words that strtod understands;
        // exceptions that are still raised print "error".
        l.MainBegin = R"(;
type TModel = function(const d: array of Double): Double;
procedure Run(m: TModel);
var n, v, r, i: Integer; d: array of Double; x: Double;
begin
  Read(n, v);
  SetLength(d, v);
  for r := 1 to n do begin
    for i := 0 to v - 1 do Read(d[i]);
    try
      x := m(d);
      if IsNan(x) then WriteLn('NaN') else if IsInfinite(x) then WriteLn('Inf') else WriteLn(FloatToStrF(x, ffExponent, 17, 3));
    except
      WriteLn('error');
    end;
  end;
end;
begin
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
)";
        l.Call = "  Run(@{unit}.{fn});\n";
        l.Epilogue = "end.\n";
        // Needs only main.pas, since the compiler finds and builds the units through the uses
        // clause.
        l.Build = "fpc -O- -v0 main.pas";
        l.Run = "./main";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Ada";
        l.GrammarFile = "ada.grammar";
        l.Tools = {"gnatmake", "gnatchop"};
        l.Package = "gnat";
        // One file can hold both the package's specification and its body; gnatchop splits it into
        // files with the names the GNAT tools look for.
        l.UnitFile = "{unit}.ada";
        l.DriverFile = "main.adb";
        l.Prologue = R"(with Ada.Text_IO; use Ada.Text_IO;
with Ada.Long_Float_Text_IO; use Ada.Long_Float_Text_IO;
with Ada.Integer_Text_IO; use Ada.Integer_Text_IO;
)";
        l.Declare = "with {unit};\n";
        // Run is generic because each unit's function takes the unit's own Inputs array type, and
        // two such types are distinct in Ada even when they look alike. A NaN is detected as a
        // value unequal to itself, an infinity as one beyond Long_Float'Last.
        l.MainBegin = R"(procedure Main is
   generic
      type Inputs is array (Natural range <>) of Long_Float;
      with function M (D : Inputs) return Long_Float;
   procedure Run;
   procedure Run is
      N, V : Integer;
   begin
      Get (N);
      Get (V);
      for R in 1 .. N loop
         declare
            D : Inputs (0 .. V - 1);
            X : Long_Float;
         begin
            for I in D'Range loop
               Get (D (I));
            end loop;
            X := M (D);
            if X /= X then
               Put_Line ("NaN");
            elsif abs X > Long_Float'Last then
               Put_Line ("Inf");
            else
               Put (X, Fore => 1, Aft => 17, Exp => 3);
               New_Line;
            end if;
         exception
            when others => Put_Line ("error");
         end;
      end loop;
   end Run;
)";
        // Instances are declarations, so they have to come before the "begin" that BodyBegin
        // supplies; the calls follow it.
        l.Instantiate = "   procedure Run_{unit} is new Run ({unit}.Inputs, {unit}.{fn});\n";
        l.BodyBegin = "begin\n";
        l.Call = "   Run_{unit};\n";
        l.Epilogue = "end Main;\n";
        l.Build = "gnatchop -q -w GepUnit*.ada && gnatmake -j3 -q -O0 -gnatws main.adb";
        l.Run = "./main";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Verilog";
        l.GrammarFile = "verilog.grammar";
        l.Tools = {"iverilog", "vvp"};
        l.Package = "iverilog";
        l.LogicOnly = true;
        l.UnitFile = "{unit}.v";
        l.DriverFile = "main.v";
        l.Prologue = "module main;\n";
        // The ports in their order: the inputs, then y (the inputs' names
        // are the labels when the model uses them).
        l.DeclareFor = [](const Case& c, const std::map<std::string, std::string>& f) {
            const std::string fn = f.at("fn");
            // Every model gets a register, an output wire and an instance of its own, named after
            // its function, so that they can all live in one module. The register's 8 bits limit a
            // model to 8 inputs.
            std::string text = "    reg [7:0] in_" + fn + ";\n    wire y_" + fn + ";\n    " + fn + " u_" + fn + "(";
            for (std::size_t v = 0; v < c.Source.Variables; ++v)
                text += "in_" + fn + "[" + std::to_string(v) + "], ";
            return text + "y_" + fn + ");\n";
        };
        l.MainBegin = "    initial begin\n";
        // Writes the records into the test bench as constants, so this driver takes nothing from
        // input.txt. It prints one line per record in the same order as the other drivers.
        l.CallFor = [](const Case& c, const std::map<std::string, std::string>& f) {
            std::string text;
            for (const auto& row : c.Rows) {
                std::string bits;
                // Runs from the last input down because the leftmost binary digit is the highest
                // bit. A record {1, 1, 0} becomes "011", which sets bits 0 and 1 and clears bit 2,
                // matching in[v] for input v. The #1 delay in the text below lets the gates settle
                // before the output is printed.
                for (std::size_t v = row.size(); v-- > 0;)
                    bits += row[v] != 0 ? '1' : '0';
                text +=
                    "        in_" + f.at("fn") + " = 8'b" + bits + "; #1 $display(\"%0d\", y_" + f.at("fn") + ");\n";
            }
            return text;
        };
        l.Epilogue = "        $finish;\n    end\nendmodule\n";
        l.Build = "iverilog -o sim GepUnit*.v main.v";
        // With -n a stop ends the simulation instead of waiting for commands.
        l.Run = "vvp -n sim";
        all.push_back(l);
    }
    return all;
}

// Puts values in place of {key}: with unit GepUnit3 and fn gepModel3, "{unit}::{fn}" becomes
// "GepUnit3::gepModel3". Braces around anything else stay, which the program texts depend on. The
// search resumes after the inserted value, so a value that contains its own key cannot loop.
std::string Replace(std::string text, const std::map<std::string, std::string>& fields)
{
    for (const auto& [key, value] : fields) {
        const std::string k = "{" + key + "}";
        for (std::size_t p = text.find(k); p != std::string::npos; p = text.find(k, p + value.size()))
            text.replace(p, k.size(), value);
    }
    return text;
}

// A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binary mode keeps line ends as they are; the hostile texts contain bare carriage returns that
// must reach the compiler unchanged.
void Write(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// True when the language's value matches the engine's: within 1e-9 relative
// (absolute below 1), and for an undefined engine value any non-finite
// value or an error.
bool Matches(const std::string& line, double expected)
{
    char* end = nullptr;
    // strtod skips leading blanks and also reads words such as "NaN" and "Inf". When it reads
    // nothing, as with "error", end stays at the start of the line.
    const double got = std::strtod(line.c_str(), &end);
    const bool number = end != line.c_str();
    if (std::isnan(expected))
        return !number || !std::isfinite(got);
    // An expected 2000 allows a difference of 2e-6, an expected 0.001 one of 1e-9.
    return number && std::isfinite(got) && std::fabs(got - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
}

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; it has to
// stay in the namespace of Language.
void PrintTo(const Language& l, std::ostream* os) { *os << l.Name; }

class CrossLanguage : public ::testing::TestWithParam<Language> {};

// The directory a language's programs are built in.
fs::path WorkFolder(const Language& lang, const std::string& tag)
{
    // The process id separates test processes running at once, and the tag separates the tests
    // within one. Hashing the name avoids characters like those in "C++" in a path that goes to
    // the shell.
    const fs::path dir = fs::temp_directory_path()
                         / ("mrvn_codegen_" + std::to_string(::getpid()) + "_" + tag + "_"
                            + std::to_string(std::hash<std::string>{}(lang.Name)));
    // Clears what an earlier process with the same id may have left, since stale units would be
    // caught by the build patterns.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Returns a bool for the caller's ASSERT_TRUE, because GoogleTest's fatal assertions work only in
// functions returning void. A wrong grammar name is recorded as a failure but does not stop the
// test.
bool LoadGrammar(const Language& lang, codegen::Grammar& grammar)
{
    std::string error;
    if (!grammar.Load(std::string(MRVN_SOURCE_DIR) + "/grammars/" + lang.GrammarFile, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    EXPECT_EQ(grammar.Name(), lang.Name);
    return true;
}

// What is missing to build and run the language's programs, with the
// package that brings it; empty when nothing is.
std::string MissingTool(const Language& lang)
{
    const std::string tool = testsupport::FirstMissingTool(lang.Tools);
    return tool.empty() ? std::string()
                        : lang.Name + ": " + tool + " is not installed (Debian package " + lang.Package + ")";
}

// Writes every case as a unit of its own, builds them with one driver in one
// run of the language's tools, runs the program and compares each value with
// the case's expected one. Answers the program's standard output.
std::string BuildAndRun(const Language& lang, const codegen::Grammar& grammar, const std::vector<Case>& cases,
                        const fs::path& dir)
{
    // These grow together in case order. Values are later matched to records by position alone, so
    // the calls and the input must keep the same order.
    std::string declare, instantiate, calls, input;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        codegen::Options options = c.Options;
        // Overrides the case's own names so that units can share a folder and a program: case 3
        // becomes gepModel3 in GepUnit3, or gepunit3 where LowerUnits is set.
        options.FunctionName = "gepModel" + std::to_string(k);
        options.UnitName = lang.LowerUnits ? "gepunit" + std::to_string(k) : "GepUnit" + std::to_string(k);
        std::string code;
        // A model that cannot be generated ends the whole run, since the driver would lack its
        // unit.
        try {
            code = codegen::Generate(grammar, c.Source, options);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.Title << ": " << e.what();
            return {};
        }
        const std::map<std::string, std::string> f{{"unit", options.UnitName}, {"fn", options.FunctionName}};
        Write(dir / Replace(lang.UnitFile, f), code);
        declare += lang.DeclareFor ? lang.DeclareFor(c, f) : Replace(lang.Declare, f);
        instantiate += Replace(lang.Instantiate, f);
        calls += lang.CallFor ? lang.CallFor(c, f) : Replace(lang.Call, f);
        input += std::to_string(c.Rows.size()) + " " + std::to_string(c.Source.Variables) + "\n";
        for (const auto& row : c.Rows) {
            for (double x : row) {
                char buf[40];
                // 18 significant digits, enough to hand the program exactly the double the engine
                // used. The longest text is 26 characters with the blank, well within the buffer.
                std::snprintf(buf, sizeof buf, "%.17e ", x);
                input += buf;
            }
            input += "\n";
        }
    }
    Write(dir / lang.DriverFile,
          lang.Prologue + declare + lang.MainBegin + instantiate + lang.BodyBegin + calls + lang.Epilogue);
    Write(dir / "input.txt", input);
    const std::string cd = "cd '" + dir.string() + "' && ";
    // Compiler messages go to build.txt, and the first 4000 characters are shown when the build
    // fails.
    if (!lang.Build.empty() && std::system((cd + lang.Build + " >build.txt 2>&1").c_str()) != 0) {
        ADD_FAILURE() << lang.Name << " build failed in " << dir << ":\n" << ReadAll(dir / "build.txt").substr(0, 4000);
        return {};
    }
    // Standard error has its own file, so that warnings cannot slip in between the values.
    if (std::system((cd + lang.Run + " <input.txt >output.txt 2>errors.txt").c_str()) != 0) {
        ADD_FAILURE() << ReadAll(dir / "errors.txt").substr(0, 4000);
        return {};
    }
    const std::string output = ReadAll(dir / "output.txt");
    std::istringstream out(output);
    int failures = 0;
    for (const Case& c : cases) {
        for (std::size_t r = 0; r < c.Rows.size(); ++r) {
            std::string line;
            // Too few lines means the program ended early. Later cases would all fail for the same
            // reason, so this is reported once.
            if (!std::getline(out, line)) {
                ADD_FAILURE() << lang.Name << ": the program stopped before " << c.Title;
                return output;
            }
            // Mismatches are counted to the end but only the first 20 are described; the check
            // after the loop reports the total.
            if (!Matches(line, c.Expected[r]) && ++failures <= 20) {
                std::ostringstream args;
                for (double x : c.Rows[r])
                    args << x << " ";
                ADD_FAILURE() << lang.Name << ", " << c.Title << ", inputs " << args.str() << ": got " << line
                              << ", the engine gives " << c.Expected[r];
            }
        }
    }
    EXPECT_EQ(failures, 0);
    return output;
}

TEST_P(CrossLanguage, ProgramsComputeWhatTheEngineComputes)
{
    const Language& lang = GetParam();
    if (const std::string missing = MissingTool(lang); !missing.empty())
        MRVN_TOOL_MISSING() << missing;
    codegen::Grammar grammar;
    ASSERT_TRUE(LoadGrammar(lang, grammar));
    const fs::path dir = WorkFolder(lang, "engine");
    BuildAndRun(lang, grammar, codegentest::AllCases(lang.LogicOnly), dir);
    // The folder stays after a failure, or when MRVN_KEEP_CODEGEN is set, so that the generated
    // programs can be inspected and run by hand.
    if (!HasFailure() && !std::getenv("MRVN_KEEP_CODEGEN"))
        fs::remove_all(dir);
}

// Every category's models with "Use Labels": the inputs read under the
// data set's labels compute what the engine computes.
TEST_P(CrossLanguage, LabelledProgramsComputeWhatTheEngineComputes)
{
    const Language& lang = GetParam();
    if (const std::string missing = MissingTool(lang); !missing.empty())
        MRVN_TOOL_MISSING() << missing;
    codegen::Grammar grammar;
    ASSERT_TRUE(LoadGrammar(lang, grammar));
    const std::vector<Case> cases = codegentest::LabelledCases(lang.LogicOnly);
    for (const Case& c : cases) {
        // The labels are what the code reads: it differs from the code
        // without them.
        codegen::Options plain = c.Options;
        plain.UseLabels = false;
        EXPECT_NE(codegen::Generate(grammar, c.Source, c.Options), codegen::Generate(grammar, c.Source, plain))
            << c.Title;
    }
    // The tag differs from the other tests' tags, so folders kept from one test are not wiped by
    // another.
    const fs::path dir = WorkFolder(lang, "labels");
    BuildAndRun(lang, grammar, cases, dir);
    if (!HasFailure() && !std::getenv("MRVN_KEEP_CODEGEN"))
        fs::remove_all(dir);
}

// A statement of the language that prints INJECTED when it runs.
std::string Payload(const std::string& language)
{
    // The C, C++ and Java entries print without being called, through a constructor function, a
    // static initializer and a static block. Merely ending up outside a comment is therefore
    // enough for the word to appear in the output.
    static const std::map<std::string, std::string> payloads = {
        {"C", "__attribute__((constructor)) static void mrvnInjected(void) { __builtin_printf(\"INJECTED\\n\"); }"},
        {"C++", "static int mrvnInjected = __builtin_printf(\"INJECTED\\n\");"},
        {"Python", "print('INJECTED')"},
        {"Javascript", "console.log('INJECTED');"},
        {"Java", "static { System.out.println(\"INJECTED\"); }"},
        {"Perl", "print \"INJECTED\\n\";"},
        {"PHP", "echo \"INJECTED\\n\";"},
        {"R", "cat('INJECTED\\n')"},
        {"Fortran", "print *, 'INJECTED'"},
        {"Pascal", "begin WriteLn('INJECTED'); end."},
        {"Ada", "procedure Injected is begin null; end;"},
        {"Verilog", "initial $display(\"INJECTED\");"},
    };
    const auto it = payloads.find(language);
    // A language without an entry still gets a text, one that calls an undefined name.
    return it != payloads.end() ? it->second : "INJECTED();";
}

// Models whose labels and user-function symbols are the hostile texts, with
// what they compute.
std::vector<Case> HostileCases(const std::string& language, bool logic)
{
    std::vector<Case> cases;
    const std::vector<std::string> texts = codegentest::HostileTexts(Payload(language));
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::string& t = texts[k];
        Case c;
        // The number is the text's index in HostileTexts(), which identifies it in a failure
        // message.
        c.Title = "hostile text " + std::to_string(k);
        if (logic) {
            c.Source = codegentest::RandomModel(categories::kLogicSynthesis, 0, {10001, 10002, 10007}, 3, 2, 4, 10002,
                                                900 + k);
            // Puts the text at the start, in the middle and at the end of a label while keeping
            // the three labels distinct.
            c.Source.Labels = {t, t + "b", "c" + t};
            c.Rows = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}};
            c.Expected = codegentest::EngineOutputs(c.Source, c.Rows);
        } else {
            // The same text also serves as the dynamic function's symbol, and with a "u" in front
            // as the static one's, so it passes through both labels and symbols in one model.
            c.Source = codegentest::UserFunctionModel({t, t + "b", "c" + t}, t, codegentest::kDdfDefinition,
                                                      "u" + t, codegentest::kUdfDefinition);
            // The expected values come from the closed formula, as EngineOutputs() supplies no
            // user functions. For {1, 2, 3} it gives 1*2 + 2*3 + (1 - 3) = 6.
            c.Rows = {{1, 2, 3}, {-1, 0.5, 4}, {0, 0, 0}};
            for (const auto& row : c.Rows)
                c.Expected.push_back(codegentest::UserFunctionModelValue(row));
        }
        c.Options.UseLabels = true;
        cases.push_back(c);
    }
    return cases;
}

// Run texts in labels and function symbols, built and run by the language's
// own tools: the programs build, compute the model and print nothing else.
TEST_P(CrossLanguage, HostileRunTextsNeverBecomeCode)
{
    const Language& lang = GetParam();
    if (const std::string missing = MissingTool(lang); !missing.empty())
        MRVN_TOOL_MISSING() << missing;
    codegen::Grammar grammar;
    ASSERT_TRUE(LoadGrammar(lang, grammar));
    const fs::path dir = WorkFolder(lang, "hostile");
    const std::string output = BuildAndRun(lang, grammar, HostileCases(lang.Name, lang.LogicOnly), dir);
    // A payload that ran would print this word. The whole output is searched, including lines
    // beyond the last expected value, which BuildAndRun() does not compare.
    EXPECT_EQ(output.find("INJECTED"), std::string::npos) << output.substr(0, 2000);
    if (!HasFailure() && !std::getenv("MRVN_KEEP_CODEGEN"))
        fs::remove_all(dir);
}


// The engine's side of a dynamic user function: what the script host
// computes for the JavaScript definition below.
class TwoBranches final : public engine::IUserFunctions {
public:
    // Has to follow kTwoBranches step by step. For (3, 1) the sum 4 becomes 2 and the result is
    // the maximum of 2, 3 and 0.5, which is 3. For (2, 2) the sum again becomes 2 and the result
    // is 4 + 2 = 6.
    static double Value(double x0, double x1)
    {
        double s = x0 + x1;
        if (s > 1)
            s = std::sqrt(s);
        else
            s = -s;
        // floor(x + 0.5) reproduces Math.round, which sends halves upward: -2.5 gives -2, while
        // std::round would give -3.
        return x0 > x1 ? std::max(std::max(s, x0), 0.5) : std::pow(s, 2) + std::floor(x1 + 0.5);
    }
    // Arguments come as columns: args[0][i] is the first argument for record i. The function index
    // is ignored because the model holds a single dynamic function.
    bool EvaluateDdf(int, const double* const* args, int, double* out, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = Value(args[0][i], args[1][i]);
        return true;
    }
    // Not needed here, since DdfModel() removes the static function.
    bool EvaluateUdf(int, const engine::Dataset&, std::span<double>) override { return false; }
};

// The definition given to the generator. It mixes a comment, a local, branches with and without
// braces, and a three-argument maximum, so that the translation of each is exercised.
const char* kTwoBranches = R"({
    /* a local, a conditional statement and a conditional expression */
    var s = x0 + x1;
    if (s > 1) {
        s = Math.sqrt(s);
    } else
        s = -s;
    return x0 > x1 ? Math.max(s, x0, 0.5) : Math.pow(s, 2) + Math.round(x1);
})";

// d0 * d1 + f(d2, d0) with f the user function `definition`.
codegen::ModelSource DdfModel(const std::string& definition)
{
    codegen::ModelSource s = codegentest::UserFunctionModel({}, "f", definition, "g", codegentest::kUdfDefinition);
    // Drops the static function, which UserFunctionModel() adds last; the codes that referred to
    // it are replaced below.
    s.Functions.pop_back();
    namespace codes = runfile::codes;
    // Read level by level: + takes * and the user function, * takes d0 and d1, and the function
    // takes d2 and d0. The last two codes are unused but fill the gene to its 9 places, a head of
    // 4 and a tail of 4 * (2 - 1) + 1 = 5.
    s.Codes = {0, 2, 1000, codes::VariableCode(0), codes::VariableCode(1), codes::VariableCode(2),
               codes::VariableCode(0), codes::VariableCode(1), codes::VariableCode(2)};
    return s;
}

const Language& LanguageNamed(const std::string& name)
{
    // Built once and kept, so the returned reference stays valid for the rest of the program.
    static const std::vector<Language> all = Languages();
    for (const Language& l : all)
        if (l.Name == name)
            return l;
    throw std::runtime_error("no language " + name);
}

TEST(UserFunctions, TranslatedBodiesComputeWhatTheEngineComputes)
{
    Case c;
    c.Title = "a user function with conditionals";
    c.Source = DdfModel(kTwoBranches);
    // 40 random records plus the 3 fixed ones that RandomRows() appends make 43.
    c.Rows = codegentest::RandomRows(3, 40, 4242);
    engine::Dataset data;
    data.Rows = c.Rows.size();
    data.Variables = 3;
    data.Inputs.resize(data.Rows * 3);
    data.Target.assign(data.Rows, 0);
    // Inputs are stored variable by variable: with 43 records, input 2 of record 1 is at 2 * 43 +
    // 1 = 87.
    for (std::size_t r = 0; r < c.Rows.size(); ++r)
        for (std::size_t v = 0; v < 3; ++v)
            data.Inputs[v * data.Rows + r] = c.Rows[r][v];
    const engine::SymbolSet symbols(c.Source.Functions, 3, false);
    engine::Program program;
    engine::Decode(c.Source.Shape, symbols, c.Source.Codes, c.Source.Constants, c.Source.LinkingFunction, program);
    c.Expected.resize(data.Rows);
    TwoBranches host;
    // Passes the host along, which EngineOutputs() does not do; this is why the data set is built
    // here by hand.
    engine::Evaluator().Evaluate(program, data, c.Expected, &host);
    // The engine really called the function: the values are its own.
    EXPECT_DOUBLE_EQ(c.Expected[0], c.Rows[0][0] * c.Rows[0][1] + TwoBranches::Value(c.Rows[0][2], c.Rows[0][0]));
    for (const char* name : {"C", "Python"}) {
        const Language& lang = LanguageNamed(name);
        if (const std::string missing = MissingTool(lang); !missing.empty()) {
            // Notes the gap and goes on, so that a missing tool for one language does not keep the
            // other from being tested.
            testsupport::NoteMissing(missing);
            continue;
        }
        codegen::Grammar grammar;
        ASSERT_TRUE(LoadGrammar(lang, grammar));
        const fs::path dir = WorkFolder(lang, "udf");
        BuildAndRun(lang, grammar, {c}, dir);
        if (!HasFailure())
            fs::remove_all(dir);
    }
}

// A body the generator cannot translate: the C program does not build and
// the Python one stops, each with a message that names the function to write.
TEST(UserFunctions, UntranslatedBodiesStopWithTheFunctionsName)
{
    // The loop is what the generator cannot translate; the message checked below names it.
    const codegen::ModelSource s = DdfModel("{ var t = 0; for (var i = 0; i < 3; i++) t += x0; return t; }");
    struct Row {
        const char* language;
        std::string command; // run in the folder of the unit file "m.<ext>"
    } rows[] = {
        {"C", "gcc -std=c99 -c m.c -o m.o"},
        {"Python", "python3 -c 'import m; print(m.gepModel([1.0, 2.0, 3.0]))'"},
    };
    for (const Row& r : rows) {
        const Language& lang = LanguageNamed(r.language);
        if (const std::string missing = MissingTool(lang); !missing.empty()) {
            testsupport::NoteMissing(missing);
            continue;
        }
        codegen::Grammar grammar;
        ASSERT_TRUE(LoadGrammar(lang, grammar));
        const std::string code = codegen::Generate(grammar, s, {});
        const fs::path dir = WorkFolder(lang, "untranslated");
        // The fixed name m lets the commands above refer to the unit, and Python import it as a
        // module.
        Write(dir / ("m." + grammar.Extension()), code);
        // Both streams go to one file, because the message may come from the compiler or from the
        // running program.
        const int status = std::system(("cd '" + dir.string() + "' && " + r.command + " >out.txt 2>&1").c_str());
        const std::string out = ReadAll(dir / "out.txt");
        EXPECT_NE(status, 0) << r.language << ":\n" << out;
        EXPECT_NE(out.find("The user function user_f is not translated"), std::string::npos)
            << r.language << ":\n" << out;
        // The comment says why and shows the definition to write from.
        EXPECT_NE(code.find("could not be translated (it uses \"for\")"), std::string::npos) << code;
        // Removed even after a failure, as the messages above already carry the output or the
        // code.
        fs::remove_all(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CrossLanguage, ::testing::ValuesIn(Languages()),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             // Test names may not contain characters like "+", so "C++" becomes
                             // "Cpp", which also keeps it distinct from "C".
                             std::string n;
                             for (char c : info.param.Name)
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : (c == '+' ? 'p' : '_');
                             return n;
                         });

} // namespace
