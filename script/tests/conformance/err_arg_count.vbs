Function TwoArgs(a, b) : TwoArgs = a + b : End Function
WScript.Echo TwoArgs(1, 2)
  WScript.Echo TwoArgs(1)
