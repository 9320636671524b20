' Array elements with a variable or literal index, plus or minus a whole
' number: read, written, compared and passed, with every index subtype and
' the errors of indexes that do not fit.
Dim a(5), b, m(2, 2), i, j, t, d, text, e, o, r
For i = 0 To 5 : a(i) = i * 10 : Next
i = 2
WScript.Echo a(i), a(i + 1), a(i - 1), a(0), a(5)
d = 2.6 : WScript.Echo a(d), a(d + 1)
text = "3" : WScript.Echo a(text), a(text + 1), a(text & "")
WScript.Echo a(e), a(e + 1)
i = CByte(1) : WScript.Echo a(i), a(i + 1)
On Error Resume Next
i = True : t = a(i) : WScript.Echo "boolean", Err.Number : Err.Clear
i = 6 : t = a(i) : WScript.Echo "range", Err.Number : Err.Clear
i = -1 : t = a(i) : WScript.Echo "range", Err.Number : Err.Clear
i = 5 : t = a(i + 1) : WScript.Echo "range", Err.Number : Err.Clear
i = 2147483647 : t = a(i + 1) : WScript.Echo "overflow", Err.Number : Err.Clear
i = 32767 : t = a(i + 1) : WScript.Echo "range", Err.Number : Err.Clear
i = 1 : t = m(i) : WScript.Echo "dimensions", Err.Number : Err.Clear
t = b(i) : WScript.Echo "not an array", Err.Number : Err.Clear
b = 5 : t = b(i) : WScript.Echo "not an array", Err.Number : Err.Clear
i = Null : t = a(i) : WScript.Echo "null", Err.Number : Err.Clear
i = 7 : a(i) = 1 : WScript.Echo "store", Err.Number : Err.Clear
i = 6 : a(i - 6) = a(i) : WScript.Echo "store", Err.Number, a(0) : Err.Clear
On Error GoTo 0
i = 1
a(i) = a(i + 1) : WScript.Echo a(1), a(2)
a(i) = a(i) : WScript.Echo a(1)
a(i + 1) = i : WScript.Echo a(2)
a(i) = "text" : a(i + 1) = a(i) : WScript.Echo a(2), TypeName(a(2))
a(i) = Null : WScript.Echo IsNull(a(i)), a(i) > 1, IsNull(a(i) > 1)
a(0) = Array(1, 2) : WScript.Echo a(0)(1)
a(0) = 5 : WScript.Echo TypeName(a(0))
Class CValue
  Public Default Property Get Value
    Value = 42
  End Property
End Class
Set o = New CValue
a(3) = o : WScript.Echo TypeName(a(3)), a(3)
Set a(3) = o : WScript.Echo TypeName(a(3))
a(4) = a(3) : WScript.Echo TypeName(a(4)), a(4)
i = 3 : t = a(i) : WScript.Echo TypeName(t), t
a(0) = 5 : a(1) = "5" : a(2) = "abc" : a(3) = 5.5 : a(4) = Empty : a(5) = True
i = 0
WScript.Echo a(i) = a(i + 1), a(i) < a(i + 3), a(i + 1) < a(i + 2), a(i) > a(i + 4), a(i + 5) = -1
WScript.Echo a(i) = 5, a(i + 1) = 5, a(i + 2) > "a", 5 = a(i), "5" = a(i)
j = 5 : WScript.Echo a(i) = j, j = a(i), a(i + 1) = j
If a(i) = a(i + 1) Then WScript.Echo "equal" Else WScript.Echo "not equal"
If a(i + 1) < a(i + 2) Then WScript.Echo "less" Else WScript.Echo "not less"
On Error Resume Next
If a(i + 9) > 1 Then WScript.Echo "into the block" Else WScript.Echo "else"
WScript.Echo "after", Err.Number : Err.Clear
r = a(i) + a(i + 9) : WScript.Echo "sum", Err.Number : Err.Clear
On Error GoTo 0
WScript.Echo a(i) + a(i + 3), a(i) & a(i + 1), a(i) * j, j - a(i), a(i) \ 2, a(i) Mod 3
Sub Fill(arr, n)
  Dim k
  For k = 0 To n
    arr(k) = k * k
  Next
End Sub
Dim f(4)
Fill f, 4
WScript.Echo f(0), f(2), f(4)
Sub Bump(x)
  x = x + 1
End Sub
i = 3 : Bump a(i) : WScript.Echo a(3)
i = 2 : Bump f(i) : WScript.Echo f(2)
Dim grows()
ReDim grows(2)
grows(i) = 9 : WScript.Echo grows(i), grows(i - 2), IsEmpty(grows(0))
Sub Regrow(x)
  ReDim grows(5)
End Sub
On Error Resume Next
Regrow grows(1) : WScript.Echo "locked", Err.Number : Err.Clear
On Error GoTo 0
Class CItems
  Public items(3)
  Public Sub Put(n)
    Dim k
    k = n
    items(k) = k * 2
    items(k - 1) = items(k)
  End Sub
End Class
Set o = New CItems
o.Put 2
WScript.Echo o.items(1), o.items(2)
