' Bubble sort of 2,000 pseudo-random integers in an array.
Dim a(1999), i, j, t, x, n
n = 2000
x = 12345
For i = 0 To n - 1
  x = (x * 1103 + 12345) Mod 65536
  a(i) = x
Next
For i = 0 To n - 2
  For j = 0 To n - 2 - i
    If a(j) > a(j + 1) Then
      t = a(j)
      a(j) = a(j + 1)
      a(j + 1) = t
    End If
  Next
Next
WScript.Echo a(0), a(n - 1), a(1000)
