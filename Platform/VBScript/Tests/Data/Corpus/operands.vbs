' Operators over variables, literals, arguments and results of calls: the
' subtypes they give, widening on overflow, Null, Empty, texts and errors.
Dim a, b, c, x, y, r
a = 32767 : b = 1
WScript.Echo a + b, TypeName(a + b), a + 1, TypeName(a + 1), 1 + a, TypeName(1 + a)
a = CInt(-32768) : WScript.Echo a - b, TypeName(a - b), a - 1, TypeName(a - 1)
a = 2147483647 : WScript.Echo a + b, TypeName(a + b), a + 1, TypeName(a + 1)
a = CLng(-2147483647) - 1 : WScript.Echo a - 1, TypeName(a - 1), -a, TypeName(-a)
a = 200 : b = 300 : WScript.Echo a * b, TypeName(a * b), a * 300, TypeName(a * 300)
a = 7 : b = 2 : WScript.Echo a / b, a \ b, a Mod b, a Mod -2, -7 Mod b, a ^ b, TypeName(a / b)
a = 7.5 : WScript.Echo a + b, a - 1, a * b, a / b, a \ b, a Mod b, TypeName(a * b)
a = 1E308 : WScript.Echo TypeName(a * 1)
On Error Resume Next
r = a * 10 : WScript.Echo "overflow", Err.Number : Err.Clear
b = 0 : r = 7 \ b : WScript.Echo "division", Err.Number : Err.Clear
r = 7 Mod b : WScript.Echo "modulo", Err.Number : Err.Clear
r = 7 / b : WScript.Echo "division", Err.Number : Err.Clear
a = 0 : r = a / b : WScript.Echo "zero by zero", Err.Number : Err.Clear
On Error GoTo 0
a = Null : b = 1 : WScript.Echo IsNull(a + b), IsNull(a + 1), IsNull(a = b), IsNull(a < 1)
a = Empty : WScript.Echo a + b, TypeName(a + b), a + 1, a = 0, a = "", TypeName(a * 1)
a = "12" : b = 3 : WScript.Echo a + b, TypeName(a + b), a + 3, a * b, a = 12, a > 3, a > b, a = "12"
a = "abc" : WScript.Echo a > b, a < "abd", a = "ABC"
On Error Resume Next
r = a + b : WScript.Echo "mismatch", Err.Number : Err.Clear
r = (a = 5) : WScript.Echo "mismatch", Err.Number : Err.Clear
On Error GoTo 0
a = True : b = 1 : WScript.Echo a + b, TypeName(a + b), a = -1, a = b, a And b, TypeName(a And b)
a = CByte(200) : b = CByte(100) : WScript.Echo a + b, TypeName(a + b), TypeName(a + CByte(1))
a = CCur(1.5) : b = 2 : WScript.Echo a * b, TypeName(a * b), TypeName(a * 2.5)
a = CSng(1.5) : b = 2 : WScript.Echo a * b, TypeName(a * b), TypeName(a + 1)
a = 5 : b = 5.0 : WScript.Echo a = b, a < b, a <= b, a >= b, a <> b, 5 = b, a > 4.5
Function F(n)
  F = n
End Function
x = 3
WScript.Echo F(x) + 1, F(x) - x, F(x) * F(x), F(x) Mod 2, F(x) > 2, F("7") + 1, F(Null) & "z"
Sub ByReference(p)
  WScript.Echo p + 1, p - 1, 1 + p, p * p, p = 3, p < 4
End Sub
ByReference x
y = Array(1, 2)
On Error Resume Next
r = y + 1 : WScript.Echo "array", Err.Number : Err.Clear
r = y(0) + y(1) : WScript.Echo r
