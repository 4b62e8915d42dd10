Option Explicit
Dim declared
declared = 1
Sub Uses
  declared = declared + 1
  undeclared = 2
End Sub
Uses
