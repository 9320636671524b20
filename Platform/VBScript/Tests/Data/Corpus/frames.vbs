' Calls of the script's own procedures: arguments by reference and by value,
' frames of few and many slots, recursion, errors crossing frames.
Function Twice(x)
  x = x * 2
  Twice = x
End Function
Function TwiceByVal(ByVal x)
  x = x * 2
  TwiceByVal = x
End Function
Sub Swap(a, b)
  Dim t
  t = a : a = b : b = t
End Sub
Function Many(a, b, c, d, e)
  Dim f, g, h, k
  f = a + b : g = c + d : h = f * g : k = h + e
  Many = k
End Function
Function NoArguments()
  NoArguments = 7
End Function
Sub Empty0()
End Sub
Function Power2(n)
  If n = 0 Then
    Power2 = 1
  Else
    Power2 = 2 * Power2(n - 1)
  End If
End Function
Const K = 5
Dim g, h, r, arr(3)
g = 3
r = Twice(g) : WScript.Echo r, g
r = Twice((g)) : WScript.Echo r, g
r = TwiceByVal(g) : WScript.Echo r, g
r = Twice(K) : WScript.Echo r, K
r = Twice(g + 1) : WScript.Echo r, g
arr(1) = 10
r = Twice(arr(1)) : WScript.Echo r, arr(1)
g = 1 : h = "x"
Swap g, h : WScript.Echo g, h
Call Swap(g, h) : WScript.Echo g, h
WScript.Echo Many(1, 2, 3, 4, 5), NoArguments(), NoArguments
Empty0
WScript.Echo Power2(14), TypeName(Power2(14)), Power2(15), TypeName(Power2(15)), Power2(31), TypeName(Power2(31))
On Error Resume Next
r = Twice(1, 2) : WScript.Echo "count", Err.Number : Err.Clear
r = Many(1, 2) : WScript.Echo "count", Err.Number : Err.Clear
r = Twice() : WScript.Echo "count", Err.Number : Err.Clear
r = Twice("a") : WScript.Echo "mismatch", Err.Number, r : Err.Clear
Function Deep(n)
  Deep = Deep(n + 1)
End Function
r = Deep(1) : WScript.Echo "deep", Err.Number : Err.Clear
Function Inner(x)
  Inner = 1 / x
  Inner = Inner + 100
End Function
r = Empty
r = Inner(0) : WScript.Echo "inner", Err.Number, TypeName(r) : Err.Clear
On Error GoTo 0
Function InnerResumes(x)
  On Error Resume Next
  InnerResumes = 1 / x
  InnerResumes = InnerResumes + 100
End Function
WScript.Echo InnerResumes(0), InnerResumes(4)
Class CLeaves
  Public Name
  Private Sub Class_Terminate
    WScript.Echo "terminate", Name
  End Sub
End Class
Sub SmallFrame()
  Dim a
  Set a = New CLeaves : a.Name = "small"
  WScript.Echo "leaving small"
End Sub
SmallFrame
Sub LargeFrame()
  Dim a, b, c, d, e, f, x, y, z
  Set z = New CLeaves : z.Name = "large"
  WScript.Echo "leaving large"
End Sub
LargeFrame
Function Same(v)
  Set Same = v
End Function
Dim o
Set o = New CLeaves : o.Name = "held"
WScript.Echo Same(o).Name
Set o = Nothing
Dim i, s
s = 0
For i = 1 To 20
  s = Twice(s) Mod 1000 + i
Next
WScript.Echo s, i
