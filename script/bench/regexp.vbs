' A regular expression over 10,000 lines: test, then read a submatch.
Dim re, i, n, line, m
Set re = New RegExp
re.Pattern = "^(\w+)=(\d+)$"
n = 0
For i = 1 To 10000
  If i Mod 5 = 0 Then
    line = "# comment " & i
  Else
    line = "key" & i & "=" & (i * 3)
  End If
  If re.Test(line) Then
    Set m = re.Execute(line)
    n = n + CLng(m(0).SubMatches(1))
  End If
Next
WScript.Echo n
