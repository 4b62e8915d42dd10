' Empty and Null through the operators.
Dim e
WScript.Echo e + 1, TypeName(e + e), e & "x", "[" & e & "]", e = 0, e = "", e * 5, -e, TypeName(-e)
WScript.Echo IsNull(Null + 1), IsNull(Null & Null), Null & "x", IsNull(1 - Null), IsNull(Null = Null)
WScript.Echo IsNull(Null And True), Null And False, Null Or True, IsNull(Null Or False), IsNull(Not Null)
WScript.Echo IsNull(Null Xor True), False Imp Null, IsNull(True Imp Null), Null Imp True, IsNull(Null Eqv True)
WScript.Echo IsEmpty(e), IsEmpty(Null), IsNull(e), VarType(e), VarType(Null)
If Null Then WScript.Echo "null is true" Else WScript.Echo "null is not true"
If e Then WScript.Echo "empty is true" Else WScript.Echo "empty is not true"
WScript.Echo Len(Null) & "|", IsNull(Len(Null)), Len(e), UCase(e) = ""
x = Null
Select Case x
  Case Null : WScript.Echo "matched null"
  Case Else : WScript.Echo "null matches no case"
End Select
