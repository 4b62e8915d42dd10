' Rules of Windows' VBScript beside conformance/windows/: result types, errors of built-ins, Err.Raise
' numbers, Property Let and Set, locales and the byte functions.
WScript.Echo TypeName(Empty And Empty), TypeName(Not Empty), TypeName(Empty Or 1), TypeName(Empty Xor True), TypeName(Empty Eqv Empty), TypeName(Empty Imp Empty)
WScript.Echo TypeName(Round(True)), TypeName(&hFFFF&), &hFFFF&, TypeName(&H8000), &H8000, TypeName(&HFFFF), &HFFFF, TypeName(&h7FFF)
WScript.Echo Rnd(0)
On Error Resume Next
Dim r
r = TimeSerial(Null, 1, 1) : WScript.Echo "TimeSerial", Err.Number : Err.Clear
r = DateAdd("d", Null, Now) : WScript.Echo "DateAdd", Err.Number : Err.Clear
r = Escape(Null) : WScript.Echo "Escape", Err.Number : Err.Clear
r = Unescape(Null) : WScript.Echo "Unescape", Err.Number : Err.Clear
r = DateValue(Null) : WScript.Echo "DateValue", Err.Number : Err.Clear
r = TimeValue(Null) : WScript.Echo "TimeValue", Err.Number : Err.Clear
r = MonthName(Null) : WScript.Echo "MonthName", Err.Number : Err.Clear
r = InStr(1, "a", "b", 3) : WScript.Echo "InStr", Err.Number : Err.Clear
r = Split("a", ",", -1, 5) : WScript.Echo "Split", Err.Number : Err.Clear
r = Replace("a", "a", "b", 1, -1, 7) : WScript.Echo "Replace", Err.Number : Err.Clear
r = Filter(Array("a"), "a", True, -2) : WScript.Echo "Filter", Err.Number : Err.Clear
Call CInt(1) : WScript.Echo "Call CInt", Err.Number : Err.Clear
Execute 42 : WScript.Echo "Execute 42", Err.Number : Err.Clear
Execute "If x" : WScript.Echo "Execute", Err.Number, Err.Description, Err.Source : Err.Clear
Err.Raise &h80070057 : WScript.Echo "E_INVALIDARG", Err.Number : Err.Clear
Err.Raise , "x" : WScript.Echo "missing number", Err.Number : Err.Clear
Dim d : Set d = CreateObject("Scripting.Dictionary")
d.NoSuchThing : WScript.Echo Err.Number, Err.Description : Err.Clear
Class OnlyLet
  Public v
  Public Property Let p(x) : v = x : End Property
End Class
Dim o : Set o = New OnlyLet
Set o.p = d : WScript.Echo "Set with only Let", Err.Number : Err.Clear
WScript.Echo GetLocale() = SetLocale(1031), GetLocale(), SetLocale("en-us"), GetLocale()
WScript.Echo LenB(LeftB("ABC", 3)), AscB(RightB("AB", 1)), InStrB("ABC", "b"), InStrB(1, "ABC", "b", 1)
' A string from the registry or a file against a numeric literal is a number.
Dim s : s = "1"
If s = 1 Then WScript.Echo "s = 1" Else WScript.Echo "s <> 1"
Select Case s
  Case 1 : WScript.Echo "Case 1"
  Case Else : WScript.Echo "Case Else"
End Select
Dim n : n = 2
WScript.Echo n < "10", "10" > n, n < s, True = "True", "False" = False
