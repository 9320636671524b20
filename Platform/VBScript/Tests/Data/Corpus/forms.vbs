' Number literals and statement forms scripts are written in.
Dim x, i, s

' Literals: a number may touch the next word; exponents, a point at either
' end, hex and octal, a value too small for a Double, a date with a month name.
If 1 = 1Then WScript.Echo "1Then"
For i = 1 To 3Step 2 : s = s & i : Next
WScript.Echo s, 7Mod 4, 2Or 4, 3Xor 1
WScript.Echo 1.5E+3, 1.5e-3, .5, 5., 1E-400, &HFF, &HFF&, &O17, &17, &HFFFFFFFF, &H8000, 32768
WScript.Echo TypeName(32767), TypeName(32768), TypeName(2147483648), TypeName(1E2), TypeName(&HFFFF)
WScript.Echo #January 2, 2003#, #2 Jan 2003 10:30 PM#, #2003-01-02#, #1/2/2003 13:45:30#

' Statements after Then on the same line, Else on the same line, single-line
' Ifs inside each other.
If True Then WScript.Echo "a" : WScript.Echo "b" Else WScript.Echo "c"
If False Then WScript.Echo "a" Else If True Then WScript.Echo "nested" Else WScript.Echo "c"

' Blocks on one line and procedures that begin on their header's line.
Do While False : Loop : While False : Wend : WScript.Echo "empty loops"
s = "" : For Each x In Array(1, 2) : s = s & x : Next x
For i = 1 To 2 : s = s & i : Next i
WScript.Echo "Next with its variable:", s
x = 2 : Select Case x : Case 1 : WScript.Echo "one" : Case 2, 3 : WScript.Echo "two or three" : End Select
Select Case "b"
Case "a" : WScript.Echo "a"
Case Else : WScript.Echo "case else"
End Select
Function Twice(v) : Twice = v * 2 : End Function
Sub Say(v) : WScript.Echo "say", v : End Sub
WScript.Echo Twice(4) : Say 1 : Call Say(2) : Say (3)

' Constants, several to a statement, and declarations with arrays.
Const A = 1, B = "two", C = -3.5
Private Const D = #1/1/2000#
Dim m(2), n(1, 2), o()
ReDim o(1) : o(1) = "o"
WScript.Echo A, B, C, D, UBound(m), UBound(n, 2), o(1)

' Comments and continuations.
x = 1 + _
    2 : Rem a comment after a colon
WScript.Echo x ' a comment after a statement
