' Arrays that an added object hands back keep their element type.
b = ReadBinary()
WScript.Echo TypeName(b), UBound(b), b(0), b(2), TypeName(b(2))
s = 0 : For Each x In b : s = s + x : Next : WScript.Echo "sum", s
b(0) = "7" : WScript.Echo b(0), TypeName(b(0))
m = nqset.ReadMulti : WScript.Echo TypeName(m), Join(m, ";")
m(1) = 5 : WScript.Echo m(1), TypeName(m(1))
c = b : c(1) = 9 : WScript.Echo "copies stay apart", b(1), c(1)
b(1) = 256
