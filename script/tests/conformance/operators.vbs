' Operators: result types, widening, rounding, precedence.
WScript.Echo 1 + 2, TypeName(1 + 2), TypeName(32767 + 1), TypeName(2147483647 + 1)
WScript.Echo 200 * 200, TypeName(200 * 200), TypeName(CByte(200) + CByte(100)), TypeName(CByte(1) + CByte(2))
WScript.Echo -32768 - 1, TypeName(-32768 - 1), -(-32768), TypeName(-(-32768))
WScript.Echo 10 / 4, TypeName(10 / 2), 1 / 3
WScript.Echo 7 \ 2, -7 \ 2, 7.5 \ 2, 6.5 \ 2, TypeName(7 \ 2)
WScript.Echo 7 Mod 3, -7 Mod 3, 7 Mod -3, 7.5 Mod 2, 8.5 Mod 3
WScript.Echo 2 ^ 10, TypeName(2 ^ 2), 2 ^ -1, -2 ^ 2, (-2) ^ 2, 2 ^ 3 ^ 2
WScript.Echo 1 + 2 * 3, (1 + 2) * 3, 10 - 2 - 3, 2 * 3 Mod 4, 7 \ 2 * 2, 1 + 2 & 3 + 4
WScript.Echo CInt(0.5), CInt(1.5), CInt(2.5), CInt(-2.5), CLng(3.5), Round(2.5), Round(3.5), Round(2.675, 2)
WScript.Echo 5 And 3, 5 Or 3, 5 Xor 3, Not 0, Not 5, True And False, True Or False, Not True
WScript.Echo True Eqv True, True Eqv False, 12 Eqv 10, False Imp False, True Imp False, 12 Imp 10
WScript.Echo 1 < 2, 2 <= 2, 3 > 4, 4 >= 5, 1 <> 1, 1 = 1, "a" < "b", "a" < "B", "abc" = "ABC"
WScript.Echo Not 1 = 2, 1 = 1 And 2 = 2, 1 Or 2 And 0
WScript.Echo 3 & 4, TypeName(3 & 4), "a" & 1.5 & True
Set o1 = New RegExp : Set o2 = o1 : Set o3 = New RegExp
WScript.Echo o1 Is o2, o1 Is o3, Nothing Is Nothing, o1 Is Nothing
WScript.Echo CCur(1.23456) + 1, TypeName(CCur(1) + 1), TypeName(CSng(1.5) + 1), TypeName(CSng(1.5) + 70000)
WScript.Echo #1/1/2000# + 1, TypeName(#1/1/2000# + 1), #1/3/2000# - #1/1/2000#, TypeName(#1/3/2000# - #1/1/2000#)
WScript.Echo 1E308 * 10
