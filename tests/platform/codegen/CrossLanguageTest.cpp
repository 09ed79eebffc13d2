// Writes models of every category in each language, builds and runs the
// program with the language's own compiler or interpreter where the machine
// has it, and compares its outputs with the engine's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include "CodegenFixtures.h"
#include "platform/codegen/Grammar.h"

namespace {

namespace fs = std::filesystem;
using codegentest::Case;

// How a language's test program is made: file names, a driver that reads
// records from standard input and prints one value per line, and the
// commands that build and run it.
struct Language {
    std::string Name;
    std::string GrammarFile;
    std::vector<std::string> Tools;
    std::string UnitFile; // file of one model, from {unit}
    std::string DriverFile;
    std::string Prologue, Declare, MainBegin, Instantiate, BodyBegin, Call, Epilogue;
    // Drivers that hold the records themselves (hardware test benches).
    std::function<std::string(const Case&, const std::map<std::string, std::string>&)> DeclareFor, CallFor;
    std::string Build, Run;
    bool LogicOnly = false;
    bool LowerUnits = false; // unit names in lower case
};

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

std::vector<Language> Languages()
{
    std::vector<Language> all;
    {
        Language l;
        l.Name = "C";
        l.GrammarFile = "c.grammar";
        l.Tools = {"gcc"};
        l.UnitFile = "{unit}.c";
        l.DriverFile = "main.c";
        l.Prologue = kCRun;
        l.Declare = "double {fn}(const double d[]);\n";
        l.MainBegin = "int main(void)\n{\n";
        l.Call = "    run({fn});\n";
        l.Epilogue = "    return 0;\n}\n";
        l.Build = "ls *.c | xargs -P 3 -n 12 gcc -std=c99 -O0 -Wall -Werror -c && gcc -o prog *.o -lm";
        l.Run = "./prog";
        all.push_back(l);
    }
    {
        Language l = all.back();
        l.Name = "C++";
        l.GrammarFile = "cpp.grammar";
        l.Tools = {"g++"};
        l.UnitFile = "{unit}.cpp";
        l.DriverFile = "main.cpp";
        // One translation unit: each model in a namespace of its own, the
        // standard headers read once before them.
        l.Prologue = std::string("#include <cmath>\n#include <limits>\n") + kCRun;
        l.Declare = "namespace {unit} {\n#include \"{unit}.cpp\"\n}\n";
        l.Call = "    run({unit}::{fn});\n";
        l.Build = "g++ -std=c++11 -O0 -Wall -Werror -o prog main.cpp";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Python";
        l.GrammarFile = "python.grammar";
        l.Tools = {"python3"};
        l.UnitFile = "{unit}.py";
        l.DriverFile = "main.py";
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
        l.Call = "run('{unit}.js', '{fn}');\n";
        l.Run = "node main.js";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Java";
        l.GrammarFile = "java.grammar";
        l.Tools = {"javac", "java"};
        l.UnitFile = "{unit}.java";
        l.DriverFile = "Main.java";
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
        l.MainBegin = R"(    public static void main(String[] args) throws IOException {
        in = new StreamTokenizer(new BufferedReader(new InputStreamReader(System.in)));
        in.resetSyntax();
        in.wordChars(33, 126);
        in.whitespaceChars(0, 32);
        out = new PrintStream(new BufferedOutputStream(System.out), false);
)";
        l.Call = "        run({unit}::{fn});\n";
        l.Epilogue = "        out.flush();\n    }\n}\n";
        l.Build = "javac -nowarn *.java";
        l.Run = "java -Xshare:auto -XX:TieredStopAtLevel=1 -cp . Main";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Perl";
        l.GrammarFile = "perl.grammar";
        l.Tools = {"perl"};
        l.UnitFile = "{unit}.pl";
        l.DriverFile = "main.pl";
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
        l.Declare = "require './{unit}.pl';\n";
        l.Call = "run(\\&{fn});\n";
        l.Run = "perl main.pl";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "PHP";
        l.GrammarFile = "php.grammar";
        l.Tools = {"php"};
        l.UnitFile = "{unit}.php";
        l.DriverFile = "main.php";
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
        l.Call = "run('\\{unit}\\{fn}');\n";
        l.Run = "php -d error_reporting=0 main.php";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "R";
        l.GrammarFile = "r.grammar";
        l.Tools = {"Rscript"};
        l.UnitFile = "{unit}.R";
        l.DriverFile = "main.R";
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
        l.UnitFile = "{unit}.f90";
        l.DriverFile = "zmain.f90";
        l.LowerUnits = true;
        l.Prologue = "program main\n";
        l.Declare = "    use {unit}\n";
        l.MainBegin = R"(    implicit none
    abstract interface
        function model(d) result(r)
            real(8), intent(in) :: d(0:)
            real(8) :: r
        end function model
    end interface
)";
        l.Call = "    call run({fn})\n";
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
        l.Build = "ls gepunit*.f90 | xargs -P 3 -n 16 gfortran -O0 -c && gfortran -O0 -o prog *.o zmain.f90";
        l.Run = "./prog";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Pascal";
        l.GrammarFile = "pascal.grammar";
        l.Tools = {"fpc"};
        l.UnitFile = "{unit}.pas";
        l.DriverFile = "main.pas";
        l.LowerUnits = true;
        l.Prologue = "program main;\n{$mode objfpc}\nuses SysUtils, Math";
        l.Declare = ", {unit}";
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
        l.Build = "fpc -O- -v0 main.pas";
        l.Run = "./main";
        all.push_back(l);
    }
    {
        Language l;
        l.Name = "Ada";
        l.GrammarFile = "ada.grammar";
        l.Tools = {"gnatmake", "gnatchop"};
        l.UnitFile = "{unit}.ada";
        l.DriverFile = "main.adb";
        l.Prologue = R"(with Ada.Text_IO; use Ada.Text_IO;
with Ada.Long_Float_Text_IO; use Ada.Long_Float_Text_IO;
with Ada.Integer_Text_IO; use Ada.Integer_Text_IO;
)";
        l.Declare = "with {unit};\n";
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
        l.LogicOnly = true;
        l.UnitFile = "{unit}.v";
        l.DriverFile = "main.v";
        l.Prologue = "module main;\n";
        l.DeclareFor = [](const Case& c, const std::map<std::string, std::string>& f) {
            const std::string fn = f.at("fn");
            std::string text = "    reg [7:0] in_" + fn + ";\n    wire y_" + fn + ";\n    " + fn + " u_" + fn + "(";
            for (std::size_t v = 0; v < c.Source.Variables; ++v)
                text += ".d" + std::to_string(v) + "(in_" + fn + "[" + std::to_string(v) + "]), ";
            return text + ".y(y_" + fn + "));\n";
        };
        l.MainBegin = "    initial begin\n";
        l.CallFor = [](const Case& c, const std::map<std::string, std::string>& f) {
            std::string text;
            for (const auto& row : c.Rows) {
                std::string bits;
                for (std::size_t v = row.size(); v-- > 0;)
                    bits += row[v] != 0 ? '1' : '0';
                text +=
                    "        in_" + f.at("fn") + " = 8'b" + bits + "; #1 $display(\"%0d\", y_" + f.at("fn") + ");\n";
            }
            return text;
        };
        l.Epilogue = "        $finish;\n    end\nendmodule\n";
        l.Build = "iverilog -o sim GepUnit*.v main.v";
        l.Run = "vvp -n sim";
        all.push_back(l);
    }
    return all;
}

bool HasTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Replace(std::string text, const std::map<std::string, std::string>& fields)
{
    for (const auto& [key, value] : fields) {
        const std::string k = "{" + key + "}";
        for (std::size_t p = text.find(k); p != std::string::npos; p = text.find(k, p + value.size()))
            text.replace(p, k.size(), value);
    }
    return text;
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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
    const double got = std::strtod(line.c_str(), &end);
    const bool number = end != line.c_str();
    if (std::isnan(expected))
        return !number || !std::isfinite(got);
    return number && std::isfinite(got) && std::fabs(got - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
}

void PrintTo(const Language& l, std::ostream* os) { *os << l.Name; }

class CrossLanguage : public ::testing::TestWithParam<Language> {};

TEST_P(CrossLanguage, ProgramsComputeWhatTheEngineComputes)
{
    const Language& lang = GetParam();
    for (const std::string& tool : lang.Tools)
        if (!HasTool(tool))
            GTEST_SKIP() << lang.Name << ": " << tool << " is not installed";
    codegen::Grammar grammar;
    std::string error;
    ASSERT_TRUE(grammar.Load(std::string(MRVN_SOURCE_DIR) + "/grammars/" + lang.GrammarFile, error)) << error;
    ASSERT_EQ(grammar.Name(), lang.Name);

    const fs::path dir =
        fs::temp_directory_path()
        / ("mrvn_codegen_" + std::to_string(::getpid()) + "_" + std::to_string(std::hash<std::string>{}(lang.Name)));
    fs::remove_all(dir);
    fs::create_directories(dir);

    const std::vector<Case> cases = codegentest::AllCases(lang.LogicOnly);
    std::string declare, instantiate, calls, input;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        codegen::Options options = c.Options;
        options.FunctionName = "gepModel" + std::to_string(k);
        options.UnitName = lang.LowerUnits ? "gepunit" + std::to_string(k) : "GepUnit" + std::to_string(k);
        std::string code;
        try {
            code = codegen::Generate(grammar, c.Source, options);
        } catch (const std::exception& e) {
            FAIL() << c.Title << ": " << e.what();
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
    if (!lang.Build.empty()) {
        ASSERT_EQ(std::system((cd + lang.Build + " >build.txt 2>&1").c_str()), 0)
            << lang.Name << " build failed in " << dir << ":\n"
            << ReadAll(dir / "build.txt").substr(0, 4000);
    }
    ASSERT_EQ(std::system((cd + lang.Run + " <input.txt >output.txt 2>errors.txt").c_str()), 0)
        << ReadAll(dir / "errors.txt").substr(0, 4000);

    std::istringstream out(ReadAll(dir / "output.txt"));
    int failures = 0;
    for (const Case& c : cases) {
        for (std::size_t r = 0; r < c.Rows.size(); ++r) {
            std::string line;
            if (!std::getline(out, line)) {
                ADD_FAILURE() << lang.Name << ": the program stopped before " << c.Title;
                return;
            }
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
    if (!HasFailure() && !std::getenv("MRVN_KEEP_CODEGEN"))
        fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Languages, CrossLanguage, ::testing::ValuesIn(Languages()),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             std::string n;
                             for (char c : info.param.Name)
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : (c == '+' ? 'p' : '_');
                             return n;
                         });

} // namespace
