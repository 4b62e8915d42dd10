' An unallocated dynamic array has no bounds; Erase frees a dynamic array and clears a fixed one.
Dim d(), f(2)
WScript.Echo IsArray(d), TypeName(d)
On Error Resume Next
WScript.Echo UBound(d) : WScript.Echo "UBound unallocated", Err.Number, Err.Description : Err.Clear
WScript.Echo LBound(d) : WScript.Echo "LBound unallocated", Err.Number : Err.Clear
WScript.Echo d(0) : WScript.Echo "read unallocated", Err.Number : Err.Clear
d(0) = 1 : WScript.Echo "write unallocated", Err.Number : Err.Clear
On Error GoTo 0
ReDim Preserve d(1) : d(1) = "kept" : WScript.Echo "preserve from unallocated", UBound(d), d(1)
Erase d
WScript.Echo "erased dynamic", IsArray(d)
On Error Resume Next
WScript.Echo UBound(d) : WScript.Echo "UBound after Erase", Err.Number : Err.Clear
On Error GoTo 0
ReDim d(3) : WScript.Echo "redim after Erase", UBound(d), IsEmpty(d(3))
f(1) = "x" : Erase f
WScript.Echo "erased fixed", UBound(f), IsEmpty(f(1))
Sub Local
  Dim l()
  On Error Resume Next
  WScript.Echo UBound(l) : WScript.Echo "local unallocated", Err.Number : Err.Clear
  ReDim l(2) : l(2) = 1 : Erase l
  WScript.Echo UBound(l) : WScript.Echo "local erased", Err.Number : Err.Clear
End Sub
Local
Class Holder
  Public items()
  Sub Fill : ReDim items(1) : items(1) = "field" : End Sub
End Class
Set h = New Holder
On Error Resume Next
WScript.Echo UBound(h.items) : WScript.Echo "field unallocated", IsArray(h.items), Err.Number : Err.Clear
On Error GoTo 0
h.Fill : WScript.Echo "field after ReDim", UBound(h.items), h.items(1)
