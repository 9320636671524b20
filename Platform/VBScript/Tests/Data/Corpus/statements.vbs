Option Explicit
Dim i, j, s, x
' If in block and single-line forms
For i = 1 To 4
  If i = 1 Then
    s = "one"
  ElseIf i = 2 Then
    s = "two"
  ElseIf i = 3 Then s = "three-ish"
  Else
    s = "many"
  End If
  WScript.Echo s
Next
If i > 2 Then WScript.Echo "a" : WScript.Echo "b" Else WScript.Echo "c"
If i < 2 Then WScript.Echo "no" Else WScript.Echo "else" : WScript.Echo "also"
' Select Case with lists, ranges and Is
For Each x In Array(1, 4, 7, 12, 20)
  Select Case x
    Case 1, 2, 3
      WScript.Echo x, "small"
    Case 4 To 8
      WScript.Echo x, "middle"
    Case "a", "b"
      WScript.Echo x, "letter"
    Case Is >= 20
      WScript.Echo x, "big"
    Case Else
      WScript.Echo x, "other"
  End Select
Next
' A text against numeric literals would be a type mismatch: texts apart
Select Case "b"
  Case "a", "b"
    WScript.Echo "b", "letter"
End Select
' For with steps
s = ""
For i = 10 To 1 Step -3 : s = s & i & " " : Next
WScript.Echo s
s = ""
For i = 0 To 1 Step 0.25 : s = s & i & " " : Next
WScript.Echo s
For i = 1 To 0 : WScript.Echo "never" : Next
WScript.Echo i
' Loops of every form, with Exit
i = 0
Do While i < 3 : i = i + 1 : Loop
WScript.Echo i
Do Until i = 0 : i = i - 1 : Loop
WScript.Echo i
Do : i = i + 1 : Loop While i < 5
WScript.Echo i
Do : i = i + 1 : Loop Until i >= 5
WScript.Echo i
While i < 8 : i = i + 1 : Wend
WScript.Echo i
Do
  i = i + 1
  If i = 11 Then Exit Do
Loop
WScript.Echo i
For i = 1 To 10
  For j = 1 To 10
    If j = 2 Then Exit For
  Next
  If i = 3 Then Exit For
Next
WScript.Echo i, j
' Const, ReDim Preserve, Erase
Const Greeting = "hello", Answer = 42
WScript.Echo Greeting, Answer
Dim arr()
ReDim arr(2)
arr(2) = "kept"
ReDim Preserve arr(4)
WScript.Echo UBound(arr), arr(2), IsEmpty(arr(4))
ReDim arr(1)
WScript.Echo UBound(arr), IsEmpty(arr(1))
Dim grid(2, 3)
grid(2, 3) = "corner"
WScript.Echo UBound(grid, 1), UBound(grid, 2), grid(2, 3)
Erase grid
WScript.Echo IsEmpty(grid(2, 3))
For Each x In Array("p", "q") : s = x : Next
WScript.Echo s
' The counter may be changed by the body, and widens past Integer
s = ""
For i = 1 To 10
  s = s & i & " "
  If i = 3 Then i = 7
Next
WScript.Echo s, i
For i = 32766 To 32768 : s = TypeName(i) : Next
WScript.Echo s, i, TypeName(i)
For i = 3 To 1 Step -1 : Next
WScript.Echo i
' Fixed and dynamic arrays
Dim fixed(1), dynamic
fixed(0) = "f"
dynamic = Array(1, 2)
Erase fixed
Erase dynamic
WScript.Echo UBound(fixed), IsEmpty(fixed(0)), IsArray(dynamic)
On Error Resume Next
ReDim fixed(5)
WScript.Echo Err.Number, UBound(fixed)
x = UBound(dynamic)
WScript.Echo Err.Number
On Error GoTo 0
' Call statements whose first argument is in parentheses
Class Log
  Public Text
  Public Function Self(n)
    Set Self = Me
  End Function
  Public Sub Add(a, b)
    Text = Text & a & b
  End Sub
End Class
Dim lg : Set lg = New Log
lg.Self(1).Add (1) + 1, 3
lg.Add ("x"), "y"
WScript.Echo lg.Text
