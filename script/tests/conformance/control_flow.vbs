' If, Select Case, For, For Each, Do, While, Exit.
For i = 1 To 3
  If i = 1 Then
    WScript.Echo "one"
  ElseIf i = 2 Then
    WScript.Echo "two"
  Else
    WScript.Echo "other", i
  End If
Next
For Each v In Array(1, 5, 10, 3.5, 42, "7")
  Select Case v
    Case 1, 2, 3 : WScript.Echo v, "small"
    Case 4 To 6 : WScript.Echo v, "medium"
    Case Is >= 40 : WScript.Echo v, "large"
    Case 7 : WScript.Echo v, "text against a numeric literal"
    Case Else : WScript.Echo v, "else"
  End Select
Next
' A text that is no number against a numeric Case value is a type mismatch, as with "=".
Select Case "x"
  Case "x" : WScript.Echo "x", "text"
  Case 1 : WScript.Echo "not reached"
End Select
s = "" : For i = 10 To 1 Step -3 : s = s & i & " " : Next : WScript.Echo s, i
s = "" : For i = 0 To 1 Step 0.25 : s = s & i & " " : Next : WScript.Echo s
s = "" : For i = 5 To 1 : s = s & i : Next : WScript.Echo "[" & s & "]", i
For i = 1 To 10
  If i = 4 Then Exit For
Next
WScript.Echo "exit for at", i
n = 0 : Do While n < 3 : n = n + 1 : Loop : WScript.Echo "do while", n
n = 0 : Do Until n = 3 : n = n + 1 : Loop : WScript.Echo "do until", n
n = 0 : Do : n = n + 1 : Loop While n < 3 : WScript.Echo "loop while", n
n = 10 : Do : n = n + 1 : Loop Until True : WScript.Echo "loop until", n
n = 0
Do
  n = n + 1
  If n >= 5 Then Exit Do
Loop
WScript.Echo "exit do", n
n = 0 : While n < 4 : n = n + 2 : Wend : WScript.Echo "wend", n
For i = 1 To 2
  For j = 1 To 3
    If j = 2 Then Exit For
    WScript.Echo "inner", i, j
  Next
Next
Dim m(1, 1) : m(0, 0) = "a" : m(1, 0) = "b" : m(0, 1) = "c" : m(1, 1) = "d"
s = "" : For Each v In m : s = s & v : Next : WScript.Echo "column order", s
For i = 1 To 3 : i = i + 1 : WScript.Echo "changed counter", i : Next
Function FirstOver(limit)
  For Each v In Array(3, 8, 12, 20)
    If v > limit Then
      FirstOver = v
      Exit Function
    End If
  Next
  FirstOver = -1
End Function
WScript.Echo FirstOver(10), FirstOver(100)
