' An added object calls back into the script: GetRef functions and the script's own objects.
Function Square(n) : Square = n * n : End Function
Function Fails(n) : Fails = 1 / n : End Function
Class Scaler
  Public Factor
  Public Default Function Apply(n) : Apply = n * Factor : End Function
End Class
WScript.Echo Callback(GetRef("Square"), 7)
Set s = New Scaler : s.Factor = 3
WScript.Echo nqset.Callback(s, 5)
On Error Resume Next
x = Callback(GetRef("Fails"), 0)
WScript.Echo "error from the callback:", Err.Number, Err.Description
Err.Clear
On Error GoTo 0
WScript.Echo Callback(GetRef("Fails"), 4)
x = Callback(GetRef("Fails"), 0)
