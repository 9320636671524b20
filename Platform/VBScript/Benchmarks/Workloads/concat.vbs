' Texts built with & : a growing one, and a line of several parts.
Dim s, i, n, t
s = "" : n = 0
For i = 1 To 1000000
  s = s & "ab"
  If Len(s) > 1000 Then s = ""
  t = "Row " & i & ": " & s
  n = n + Len(t)
Next
WScript.Echo n
