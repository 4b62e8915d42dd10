' Integer arithmetic, built-in arguments and procedure locals take shortcuts; results as the
' general rules give them.
x = 32767 : y = x + 1 : WScript.Echo y, TypeName(y), TypeName(x - 1), TypeName(3 * 4)
z = 2147483647 : w = z + 1 : WScript.Echo w, TypeName(w), TypeName(-z * 2), TypeName(z * z)
WScript.Echo TypeName(CLng(7) Mod 2), -7 Mod 3, TypeName(CInt(7) Mod CByte(2)), 1 < 2, TypeName(2 >= CLng(2))
On Error Resume Next
q = 5 Mod 0 : WScript.Echo Err.Number : Err.Clear
On Error GoTo 0
For i = 32766 To 32767 : Next : WScript.Echo i, TypeName(i)

' A variable passed to a built-in keeps its value, also when passed twice or when the call fails.
s = "abc"
WScript.Echo InStr(s, s), Len(s), Mid(s, 2, Len(s)), s
s = "zz"
On Error Resume Next
t = Mid(s, 0) : WScript.Echo Err.Number, s : Err.Clear
On Error GoTo 0
' An object's default value may read the variable while the built-in runs.
Class Reader
  Public Default Property Get Value : Value = Len(s) : End Property
End Class
Set r = New Reader
WScript.Echo Replace(s, "z", r), s

' Procedures with many locals, and recursion through them.
Function Many(n)
  Dim a, b, c, d, e, f, g, h, k
  a = n : b = a + 1 : c = b + 1 : d = c + 1 : e = d + 1 : f = e + 1 : g = f + 1 : h = g + 1 : k = h + 1
  If n > 0 Then Many = k + Many(n - 1) Else Many = k
End Function
WScript.Echo Many(5)
