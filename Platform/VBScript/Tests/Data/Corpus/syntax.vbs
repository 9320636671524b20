' Forms the platform accepts: one-line If with End If, statements on header lines, chained indexes, redefined procedures
Dim x, y, a(3), b
x = 5
If x = 5 Then WScript.Echo "one" Else WScript.Echo "two" End If
Sub Hdr() WScript.Echo "hdr"
End Sub
Sub Hdr2(p) : WScript.Echo "hdr2", p : End Sub
Function F(v) F = v * 2 : End Function
Function G(v)
  G = v + 1 End Function
Hdr
Hdr2 3
WScript.Echo F(4), G(1)
WScript.Echo 3 => 2, 2 =< 2, 1 >< 2
WScript.Echo x = Not 0
WScript.Echo &17, &H8000, TypeName(&H8000), TypeName(&h10&), &HFFFF, &HFFFFFFFF
WScript.Echo Split("a b c")(1)
Function Arr() : Arr = Array(10, 20) : End Function
WScript.Echo Arr()(1)
b = Array(Array(1, 2), Array(3, 4))
WScript.Echo b(1)(0)
b(1)(0) = 9
WScript.Echo b(1)(0)
WScript.Echo (Arr)(0)
Sub Twice : WScript.Echo "first" : End Sub
Sub Twice : WScript.Echo "second" : End Sub
Twice
Dim Property
Property = 7
WScript.Echo Property
WScript.Echo -3 ^ 2, 2 ^ -1
Sub Bump(n) : n = n + 1 : End Sub
y = 1 : Bump y : WScript.Echo y
Bump(y) : WScript.Echo y
Call Bump(y) : WScript.Echo y
Call Bump((y)) : WScript.Echo y
Sub Two(p, q) : p = p + 1 : q = q + 1 : End Sub
Two (y), y : WScript.Echo y
Stop
On Error Resume Next
z = .Name
WScript.Echo Err.Number
