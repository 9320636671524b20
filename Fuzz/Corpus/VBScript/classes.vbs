Class C
  Public V
  Private Sub Class_Initialize
    V = DateSerial(2024, 2, 30)
  End Sub
End Class
Set o = New C
On Error Resume Next
x = CDbl("1,5") / 0
Select Case Err.Number
Case 11: y = FormatNumber(o.V, 2)
End Select
