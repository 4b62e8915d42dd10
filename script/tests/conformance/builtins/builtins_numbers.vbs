WScript.Echo CInt(2.5), CInt(3.5), CLng("&HFF"), CDbl("1.5"), CStr(True), CBool("false")
WScript.Echo TypeName(CInt(1)), TypeName(CLng(1)), TypeName(CSng(1)), TypeName(CDbl(1)), TypeName(CCur(1)), TypeName(CByte(1)), TypeName(CDate(1)), TypeName(CBool(1))
WScript.Echo Hex(255), Hex(-1), Hex(-32769), Oct(8), Hex(Empty)
WScript.Echo Int(-2.5), Fix(-2.5), Int(2.7), Round(2.5), Round(3.5), Round(-2.5), Round(1.2345, 3)
WScript.Echo Abs(-3), TypeName(Abs(-32768)), Sgn(-0.1), Sqr(16), Exp(0), Log(1)
WScript.Echo IsNumeric("12"), IsNumeric("abc"), IsNumeric(Empty), IsEmpty(x), IsNull(Null), IsArray(Array())
WScript.Echo VarType(1), VarType("s"), VarType(Null), VarType(Array(1)), TypeName(Nothing), TypeName(Empty)
a = Array(1, "two", 3.5)
WScript.Echo LBound(a), UBound(a), a(1)
WScript.Echo FormatNumber(1234567.891), FormatNumber(2.675, 2), FormatNumber(0.5, 2, vbFalse), FormatNumber(-1234.5, 1, , vbTrue)
WScript.Echo FormatCurrency(1234.5), FormatCurrency(-1234.5), FormatPercent(0.256), FormatPercent(0.256, 0)
WScript.Echo ScriptEngine, ScriptEngineMajorVersion, RGB(255, 0, 0)
WScript.Echo Rnd(-1) = Rnd(-1), Len(vbCrLf), vbTextCompare, vbObjectError, vbSunday, vbGeneralDate
Randomize 1
r1 = Rnd
Randomize 1
WScript.Echo r1 < 1, r1 >= 0
On Error Resume Next
x = CInt(40000)
WScript.Echo Err.Number, Err.Description
Err.Clear
x = CInt("abc")
WScript.Echo Err.Number, Err.Description
Err.Clear
x = Sqr(-1)
WScript.Echo Err.Number
Err.Clear
x = UBound(a, 2)
WScript.Echo Err.Number, Err.Description
Err.Clear
x = CStr(Null)
WScript.Echo Err.Number
