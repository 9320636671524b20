' On Error Resume Next in procedures: an error goes on with the next
' statement of the block it happened in, inside loops and Ifs, and an error
' of a called procedure ends that call and goes on in the caller.
Sub Resumes()
  On Error Resume Next
  Dim k, n
  n = 0
  For k = 1 To 3
    n = n + 1
    n = n / 0
    n = n + 10
  Next
  WScript.Echo n, Err.Number
  Err.Clear
  If True Then
    n = 1 / 0
    WScript.Echo "in then", Err.Number
  End If
  Err.Clear
  Fails
  WScript.Echo "after the call", Err.Number
End Sub
Sub Fails()
  Dim q
  q = 1
  q = q / 0
  WScript.Echo "not here"
End Sub
Resumes
Function FindFirst(arr, v)
  Dim k
  FindFirst = -1
  For k = 0 To UBound(arr)
    If arr(k) = v Then
      FindFirst = k
      Exit Function
    End If
  Next
End Function
WScript.Echo FindFirst(Array(4, 5, 6), 5), FindFirst(Array(4, 5, 6), 9)
On Error Resume Next
Dim r
r = FindFirst(Empty, 1) : WScript.Echo "ubound", Err.Number, IsEmpty(r)
