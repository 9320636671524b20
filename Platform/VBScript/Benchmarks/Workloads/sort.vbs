' An array filled, then bubble-sorted.
Dim a(2999), i, j, t, seed, n
n = 3000
seed = 12345
For i = 0 To n - 1
  seed = (seed * 1103 + 12345) Mod 65536
  a(i) = seed
Next
For i = 0 To n - 2
  For j = 0 To n - 2 - i
    If a(j) > a(j + 1) Then
      t = a(j) : a(j) = a(j + 1) : a(j + 1) = t
    End If
  Next
Next
WScript.Echo a(0) & " " & a(n - 1)
