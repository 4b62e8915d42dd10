' String appends, then Len, Mid and InStr over the result.
Dim s, i, n, p, c
s = ""
For i = 1 To 30000
  s = s & Chr(97 + (i Mod 26))
Next
n = 0
For i = 1 To 30000
  If Mid(s, i, 3) = "abc" Then n = n + 1
  n = n + Len(s) Mod 7
Next
c = 0
For i = 1 To 30
  p = 1
  Do
    p = InStr(p, s, "xyz")
    If p = 0 Then Exit Do
    c = c + 1
    p = p + 1
  Loop
Next
WScript.Echo n, c
