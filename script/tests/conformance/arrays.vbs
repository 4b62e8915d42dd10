' Fixed and dynamic arrays, ReDim Preserve, several dimensions, arrays as values.
Dim a(3), b(), m(2, 3)
WScript.Echo UBound(a), LBound(a), UBound(m, 1), UBound(m, 2), IsArray(a), IsArray(b), TypeName(a)
a(0) = "zero" : a(3) = 3
WScript.Echo a(0), a(3), IsEmpty(a(1))
ReDim b(2) : b(0) = "x" : b(2) = "z"
ReDim Preserve b(4) : WScript.Echo UBound(b), b(0), b(2), IsEmpty(b(4))
ReDim Preserve b(1) : WScript.Echo UBound(b), b(1) & "|"
ReDim b(1) : WScript.Echo IsEmpty(b(0))
m(2, 3) = "corner" : WScript.Echo m(2, 3)
c = Array(1, "two", 3.5) : WScript.Echo UBound(c), c(1), TypeName(c)
d = c : d(0) = "changed" : WScript.Echo "copy is a value", c(0), d(0)
e = Array() : WScript.Echo UBound(e)
Erase a : WScript.Echo "erased", IsEmpty(a(0)), UBound(a)
Dim grid(1, 1) : grid(1, 1) = 5
g2 = grid : g2(1, 1) = 6 : WScript.Echo grid(1, 1), g2(1, 1)
nested = Array(Array(1, 2), Array(3, 4)) : WScript.Echo nested(1)(0)
ReDim x(2, 2) : x(2, 2) = 1 : ReDim Preserve x(2, 4) : WScript.Echo UBound(x, 2), x(2, 2)
Function MakeArray(n) : ReDim r(n) : For i = 0 To n : r(i) = i * i : Next : MakeArray = r : End Function
sq = MakeArray(4) : WScript.Echo Join(sq, ",")
s = Split("a b c") : WScript.Echo UBound(s), s(2)
On Error Resume Next
WScript.Echo a(4) : WScript.Echo "read past end", Err.Number, Err.Description : Err.Clear
a(-1) = 1 : WScript.Echo "write before start", Err.Number : Err.Clear
WScript.Echo m(1) : WScript.Echo "wrong dimensions", Err.Number : Err.Clear
ReDim Preserve x(3, 4) : WScript.Echo "preserve first dimension", Err.Number : Err.Clear
n = 5 : WScript.Echo n(0) : WScript.Echo "index a number", Err.Number : Err.Clear
ReDim a(9) : WScript.Echo "redim of a fixed array", Err.Number, Err.Description : Err.Clear
