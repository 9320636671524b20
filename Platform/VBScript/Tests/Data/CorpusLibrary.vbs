' Procedures the corpus scripts share (vbsrun --library).

' Shows an expression (a text) with the subtype and value it gives, or
' the number of the error it raises.
Sub Show(expression)
    Dim value
    On Error Resume Next
    value = Eval(expression)
    If Err.Number <> 0 Then
        WScript.Echo expression, "=> error", Err.Number
    Else
        WScript.Echo expression, "=>", TypeName(value), value
    End If
End Sub
