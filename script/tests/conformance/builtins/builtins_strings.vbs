WScript.Echo Len("héllo"), Left("héllo", 2), Right("héllo", 3), Mid("héllo", 2, 3)
WScript.Echo InStr("abcabc", "c"), InStr(4, "abcabc", "c"), InStr(1, "ABC", "b", vbTextCompare), InStrRev("abcabc", "b")
WScript.Echo Replace("abcabc", "b", "x"), Replace("abcabc", "b", "x", 3), Replace("aBc", "b", "-", 1, -1, 1)
a = Split("a,b,,c", ",")
WScript.Echo UBound(a), Join(a, "|"), TypeName(a), VarType(a)
WScript.Echo "[" & Trim("  x  ") & "]", "[" & LTrim("  x  ") & "]", "[" & RTrim("  x  ") & "]"
WScript.Echo UCase("straße"), LCase("ÀÉ"), StrReverse("abc"), Space(2) & "|", String(3, "z")
WScript.Echo StrComp("a", "B"), StrComp("a", "B", vbTextCompare), Asc("A"), Chr(66), AscW("€"), ChrW(8364)
WScript.Echo Join(Filter(Array("apple", "Banana", "cherry"), "an", True, vbTextCompare), ",")
WScript.Echo IsNull(Len(Null)), IsNull(Left(Null, 1))
On Error Resume Next
x = Mid("abc", 0)
WScript.Echo Err.Number, Err.Description
Err.Clear
x = Replace(Null, "a", "b")
WScript.Echo Err.Number, Err.Description
Err.Clear
x = Space(-1)
WScript.Echo Err.Number
