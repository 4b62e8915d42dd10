Option Explicit
' Declarations: Dim, Public, Private, Const at both levels, ReDim declaring, implicit results.
Public pub : Private priv : Dim plain
Const Greeting = "hello", Answer = 42, Negative = -1.5
Private Const Hidden = &H10
pub = 1 : priv = 2 : plain = 3
WScript.Echo pub, priv, plain, Greeting, Answer, Negative, Hidden, TypeName(Answer)
ReDim grown(2) : grown(2) = "declared by ReDim" : WScript.Echo grown(2)
Function UsesLocals(x)
  Const Factor = 10
  Dim local, arr(1)
  arr(1) = x * Factor
  local = arr(1) + 1
  UsesLocals = local
End Function
WScript.Echo UsesLocals(4)
Function ReturnsArray()
  ReturnsArray = Array("a", "b")
End Function
WScript.Echo ReturnsArray()(1), UBound(ReturnsArray())
Function Recurse(n)
  If n = 0 Then Recurse = "done" Else Recurse = Recurse(n - 1)
End Function
WScript.Echo Recurse(50)
Sub ShadowsGlobal
  Dim pub : pub = "local"
  WScript.Echo "inside", pub
End Sub
ShadowsGlobal
WScript.Echo "outside", pub
