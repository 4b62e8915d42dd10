' On Error Resume Next flows and the Err object.
On Error Resume Next
x = 1 / 0
WScript.Echo Err.Number, Err.Description, Err.Source
WScript.Echo "Err is its number:", Err
Err.Clear
WScript.Echo "cleared", Err.Number, "[" & Err.Description & "]"
Err.Raise 1000
WScript.Echo Err.Number, Err.Description
Err.Raise 9
WScript.Echo Err.Number, Err.Description
Err.Raise vbObjectError + 7, "MyLib", "own failure"
WScript.Echo Err.Number, Err.Source, Err.Description
Err.Clear
Sub Failing
  WScript.Echo "before"
  y = CInt("x")
  WScript.Echo "not reached in Failing"
End Sub
Failing
WScript.Echo "resumed after the call", Err.Number
Sub Handles
  On Error Resume Next
  z = 1 / 0
  WScript.Echo "handled inside", Err.Number
End Sub
Err.Clear
Handles
WScript.Echo "caller sees", Err.Number
Err.Clear
If 1 / 0 = 5 Then WScript.Echo "then part runs after an error in the condition", Err.Number
Err.Clear
For i = 1 To 3
  q = Array(1, 2)(i)
  WScript.Echo i, Err.Number
  Err.Clear
Next
On Error GoTo 0
WScript.Echo "goto 0 clears", Err.Number
On Error Resume Next
Err.Raise 6
On Error Resume Next
WScript.Echo "a new On Error clears", Err.Number
Err.Number = 11 : Err.Description = "set by hand"
WScript.Echo Err.Number, Err.Description
Err.Clear
Sub Raiser : Err.Raise 5, "Raiser", "raised inside" : End Sub
Raiser
WScript.Echo Err.Number, Err.Source, Err.Description
Sub ExitsAfterError
  On Error Resume Next
  x = 1 / 0
  Exit Sub
End Sub
ExitsAfterError
WScript.Echo "Exit Sub clears Err", Err.Number
On Error GoTo 0
Raiser
WScript.Echo "not reached"
