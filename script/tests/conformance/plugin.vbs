' A script shaped like a plugin: the engine runs its events one by one.
Option Explicit
Const KEY = "HKCU\Software\Example\Value"
Dim initialised

Sub Plugin_Initialize
  Dim current
  current = nqset.RegReadValue(KEY)
  SetUIElement 1, current
  initialised = True
  WScript.Echo "initialised with", GetUIElement(1)
End Sub

Sub Plugin_Apply(Para1, Para2)
  Dim v
  v = nqset.GetUIElement(1)
  If Para1 = 0 Then
    On Error Resume Next
    nqset.RegWriteValue KEY, v, 2
    If Err.Number <> 0 Then WScript.Echo "apply refused:", Err.Description
    On Error GoTo 0
  End If
  WScript.Echo "applied", Para1, Para2, initialised
End Sub

Sub Plugin_Terminate
  WScript.Echo "terminated after", Calls(), "calls into nqset"
End Sub

Call Plugin_Initialize
Call Plugin_Apply(0,3)
Call Plugin_Terminate
