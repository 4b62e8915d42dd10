' Numbers in strings, booleans, and the comparison of mixed types.
WScript.Echo "1" + 2, TypeName("1" + 2), "1" + "2", "3" * "4", "10" / "4", "2" ^ "3", "7" \ "2"
WScript.Echo "1.5" + 1, " 12 " + 1, "&HFF" + 0, "1e2" + 0
WScript.Echo True + 1, TypeName(True + True), True + True, False - 1
WScript.Echo CStr(1.5), CStr(True), CStr(-0.25), CStr(100000000000000000000), CStr(1 / 4), CStr(123456789.123)
WScript.Echo CBool("true"), CBool("False"), CBool(0), CBool(-3), CBool("1")
Dim n, s : n = 10 : s = "9"
WScript.Echo n > s, n < s, n = "10", 1 < "0", Empty < "a", 5 < Empty
WScript.Echo "10" > "9", "abc" < "abd", "a" < "aa", StrComp("a", "A"), StrComp("a", "A", 1)
WScript.Echo CInt("12"), CLng("-40000"), CDbl("2.5"), CDate("2000-02-29"), CByte("255")
WScript.Echo TypeName(CDbl(1)), TypeName(CSng(1)), TypeName(CCur(1)), TypeName(CBool(1)), TypeName(CStr(1))
WScript.Echo 1 & "", 0.1 + 0.2, 1/3*3, 2^53 + 1
On Error Resume Next
x = "abc" + 1 : WScript.Echo Err.Number, Err.Description : Err.Clear
x = CInt("40000") : WScript.Echo Err.Number, Err.Description : Err.Clear
x = CByte(-1) : WScript.Echo Err.Number : Err.Clear
If "abc" Then WScript.Echo "taken after the error", Err.Number
