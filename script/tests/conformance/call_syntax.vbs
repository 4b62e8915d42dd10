' The forms of a call statement and of element assignment.
Sub Show(a, b) : WScript.Echo "Show", a, b : End Sub
Sub One(a) : a = a & "+" : End Sub
Dim arr(3)
arr (1) = "spaced index"
arr(2) = "plain index"
WScript.Echo arr(1), arr (2)
Show 1, 2
Show (1), 2
Show (1) + 1, (2) * 3
Call Show(3, 4)
Show arr(1), arr (2)
v = "x" : One v : One (v) : Call One(v) : WScript.Echo v
Show 1, Array(1, 2)(1)
Show "a" & _
  "b", "c"
WScript.Echo
WScript.Echo "", ""
