' For loops: the bounds and the step are evaluated once, before the first
' pass; the counter may be changed by the body; its subtype follows the
' additions.
Dim i, n, st, s

Sub Run(title)
    WScript.Echo title & ":", s, "| counter", i, TypeName(i)
    s = ""
End Sub

n = 3 : For i = 1 To n : n = 10 : s = s & i : Next : Run "end changed in the body"
st = 1 : For i = 1 To 6 Step st : st = 3 : s = s & i : Next : Run "step changed in the body"
For i = 1 To 5 : s = s & i : i = i + 1 : Next : Run "counter changed in the body"
For i = 10 To 1 Step -3 : s = s & i & " " : Next : Run "down by 3"
For i = 1 To 2 Step 0.5 : s = s & i & " " : Next : Run "by a half"
For i = 5 To 1 : s = s & i : Next : Run "no pass"
For i = 1 To 3 Step -1 : s = s & i : Next : Run "no pass downwards"
For i = 32766 To 32767 : s = s & i & " " : Next : Run "past Integer"
For i = 1 To 2.5 : s = s & i : Next : Run "to a fraction"
For i = 1 To 10 : If i = 4 Then Exit For
    s = s & i : Next : Run "Exit For"

' The start is evaluated before the end, each once.
Dim calls
Function Bound(v) : calls = calls & v : Bound = v : End Function
For i = Bound(1) To Bound(3) Step Bound(1) : s = s & i : Next : Run "bounds evaluated " & calls

' The counter is any variable: a global changed by a called procedure too.
Sub Skip : i = i + 1 : End Sub
For i = 1 To 6 : s = s & i : Skip : Next : Run "changed by a procedure"

' Nested loops and Exit For of the inner one only.
Dim j
For i = 1 To 3 : For j = 1 To 3 : If j > i Then Exit For
    s = s & i & j & " " : Next : Next : Run "nested"
