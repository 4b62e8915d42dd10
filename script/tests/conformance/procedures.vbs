' Subs and functions, ByRef and ByVal, calls with and without parentheses.
Sub AddOne(x) : x = x + 1 : End Sub
Sub AddOneByVal(ByVal x) : x = x + 1 : End Sub
Function Twice(ByVal x) : Twice = x * 2 : End Function
Function NoResult() : End Function
Function Fib(n)
  If n < 2 Then
    Fib = n
  Else
    Fib = Fib(n - 1) + Fib(n - 2)
  End If
End Function
a = 1
AddOne a : WScript.Echo "byref", a
AddOne (a) : WScript.Echo "parenthesised is byval", a
Call AddOne(a) : WScript.Echo "call keeps byref", a
AddOneByVal a : WScript.Echo "byval", a
AddOne a + 0 : WScript.Echo "expression", a
WScript.Echo Twice(21), Twice(Twice(2)), TypeName(NoResult()), Fib(15)
Dim arr(2) : arr(1) = 10
AddOne arr(1) : WScript.Echo "array element byref", arr(1)
Sub SetArr(a2) : a2(0) = "set" : End Sub
SetArr arr : WScript.Echo "array byref", arr(0)
Sub Resize(a3) : ReDim a3(5) : End Sub
Dim dyn() : ReDim dyn(1)
Resize dyn : WScript.Echo "redim through byref", UBound(dyn)
Sub Early(x)
  If x Then Exit Sub
  WScript.Echo "not early"
End Sub
Early True : Early False
Function Swap(a, b) : Dim t : t = a : a = b : b = t : Swap = "swapped" : End Function
p = "p" : q = "q" : WScript.Echo Swap(p, q), p, q
