// Command constoracle evaluates constant operations read from standard
// input with go/constant, one per line, and prints each result as
// "kind|exact|short". It is the reference for platform/go/constant.
//
// Lines: "lit K X", "un OP K X [PREC]", "bin K X OP K Y", "shift K X OP N",
// "cmp K X OP K Y", "toint K X", "tofloat K X", "f64 K X", "f32 K X",
// where K is INT, FLOAT, IMAG, CHAR or STRING and X a literal.
package main

import (
	"bufio"
	"fmt"
	"go/constant"
	"go/token"
	"math"
	"os"
	"strconv"
	"strings"
)

var kinds = map[string]token.Token{
	"INT": token.INT, "FLOAT": token.FLOAT, "IMAG": token.IMAG,
	"CHAR": token.CHAR, "STRING": token.STRING,
}

var ops = map[string]token.Token{
	"+": token.ADD, "-": token.SUB, "*": token.MUL, "/": token.QUO,
	"div": token.QUO_ASSIGN, "%": token.REM, "&": token.AND, "|": token.OR,
	"^": token.XOR, "&^": token.AND_NOT, "<<": token.SHL, ">>": token.SHR,
	"&&": token.LAND, "||": token.LOR, "!": token.NOT, "==": token.EQL,
	"!=": token.NEQ, "<": token.LSS, "<=": token.LEQ, ">": token.GTR, ">=": token.GEQ,
}

func lit(k, x string) constant.Value {
	if k == "BOOL" {
		return constant.MakeBool(x == "true")
	}
	return constant.MakeFromLiteral(x, kinds[k], 0)
}

func show(v constant.Value) string {
	return fmt.Sprintf("%v|%s|%s", v.Kind(), v.ExactString(), v.String())
}

func eval(f []string) string {
	switch f[0] {
	case "lit":
		return show(lit(f[1], f[2]))
	case "un":
		prec := uint(0)
		if len(f) > 4 {
			p, _ := strconv.Atoi(f[4])
			prec = uint(p)
		}
		return show(constant.UnaryOp(ops[f[1]], lit(f[2], f[3]), prec))
	case "bin":
		return show(constant.BinaryOp(lit(f[1], f[2]), ops[f[3]], lit(f[4], f[5])))
	case "shift":
		n, _ := strconv.Atoi(f[4])
		return show(constant.Shift(lit(f[1], f[2]), ops[f[3]], uint(n)))
	case "cmp":
		return fmt.Sprint(constant.Compare(lit(f[1], f[2]), ops[f[3]], lit(f[4], f[5])))
	case "toint":
		return show(constant.ToInt(lit(f[1], f[2])))
	case "tofloat":
		return show(constant.ToFloat(lit(f[1], f[2])))
	case "f64":
		x, exact := constant.Float64Val(lit(f[1], f[2]))
		return fmt.Sprintf("%016x %v", math.Float64bits(x), exact)
	case "f32":
		x, exact := constant.Float32Val(lit(f[1], f[2]))
		return fmt.Sprintf("%08x %v", math.Float32bits(x), exact)
	}
	return "?"
}

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(nil, 1<<20)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		fmt.Fprintln(out, eval(strings.Fields(in.Text())))
	}
}
