' Scripting.Dictionary with 100,000 keys: add, look up, read.
Dim d, i, s
Set d = CreateObject("Scripting.Dictionary")
For i = 1 To 100000
  d.Add "k" & i, i
Next
s = 0
For i = 1 To 100000
  If d.Exists("k" & i) Then s = s + d.Item("k" & i)
Next
WScript.Echo d.Count, s
