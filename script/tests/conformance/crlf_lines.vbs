' Windows line ends: lines count the same.
x = 1 : _
  y = 2
WScript.Echo x + y
WScript.Echo "line", 5
z = 1 / 0
