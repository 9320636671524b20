Dim a(3)
For i = 0 To 3
  a(i) = i * 2 & "x"
Next
Function F(ByVal s)
  F = UCase(Mid(s, 2, 3)) & Len(s)
End Function
b = F(Join(a, ","))
If b <> "" Then Err.Raise 5
