' String functions on a text of about 100 kB.
Dim t, i, k, u, parts, n
t = ""
For i = 1 To 2000
  t = t & "The quick brown fox " & i & " jumps over the lazy dog." & vbLf
Next
n = 0
For k = 1 To 20
  u = UCase(t)
  u = LCase(u)
  u = Replace(u, "fox", "cat")
  parts = Split(u, vbLf)
  n = n + UBound(parts)
  u = StrReverse(u)
  n = n + InStr(u, "spmuj 1 tac nworb kciuq eht") + Len(u)
Next
WScript.Echo Len(t), n
