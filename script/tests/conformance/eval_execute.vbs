' Eval, Execute, ExecuteGlobal and GetRef.
x = 10
WScript.Echo Eval("x * 2 + 1"), Eval("x = 10"), Eval("""a"" & ""b""")
Execute "y = x + 5"
WScript.Echo y
ExecuteGlobal "Function Made(n) : Made = n & ""!"" : End Function"
WScript.Echo Made(3)
Sub LocalScope
  Dim inner : inner = 7
  Execute "inner = inner * 3"
  WScript.Echo "execute sees locals", inner, Eval("inner + 1")
End Sub
LocalScope
Function Add(a, b) : Add = a + b : End Function
Set f = GetRef("Add")
WScript.Echo f(2, 3), TypeName(f)
Execute "For i = 1 To 3 : s = s & i : Next"
WScript.Echo s
On Error Resume Next
Execute "If Then"
WScript.Echo "syntax error in Execute", Err.Number, Err.Description
Err.Clear
x = Eval("1 +")
WScript.Echo "syntax error in Eval", Err.Number
Err.Clear
Set g = GetRef("NoSuchProcedure")
WScript.Echo "GetRef of nothing", Err.Number
