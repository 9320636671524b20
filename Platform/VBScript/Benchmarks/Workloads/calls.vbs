' A loop with a call per iteration.
Function Add(a, b)
  Add = a + b
End Function
Dim i, s
s = 0
For i = 1 To 5000000
  s = Add(s, i) Mod 1000003
Next
WScript.Echo s
