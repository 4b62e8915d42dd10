' Built-in functions as the engine binds them.
WScript.Echo Len("abc"), Left("abcdef", 2), Right("abcdef", 2), Mid("abcdef", 3), InStr("hello", "l")
WScript.Echo UCase("abc"), LCase("ABC"), Trim("  x  ") & "|", Replace("a.b.c", ".", "/"), StrReverse("abc")
WScript.Echo Join(Array(1, 2, 3), "-"), UBound(Split("a,b,c", ",")), Space(3) & "|", String(3, "*")
WScript.Echo Asc("A"), Chr(66), Hex(255), Oct(8), Abs(-3), Sgn(-2), Int(-2.5), Fix(-2.5), Sqr(16)
WScript.Echo IsNumeric("12"), IsNumeric("x"), IsDate("2001-01-01"), IsArray(Array()), VarType("s"), vbCrLf = Chr(13) & Chr(10)
WScript.Echo Year(#2004-05-06#), Month(#2004-05-06#), Day(#2004-05-06#), DateSerial(2000, 2, 30), Weekday(#2004-05-06#)
WScript.Echo FormatNumber(1234.5, 2), MonthName(2), TypeName(Now), DateAdd("d", 1, #2000-12-31#)
Randomize 1 : r = Rnd : WScript.Echo r >= 0 And r < 1
WScript.Echo Len, "never printed"
