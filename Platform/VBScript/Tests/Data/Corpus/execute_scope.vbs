' Execute runs in the scope it is called from, ExecuteGlobal at the global
' level; what either defines again.
Dim x : x = 1

Sub InProcedure
    Dim x : x = 2
    Execute "x = x + 10"
    WScript.Echo "Execute sees the local:", x
    ExecuteGlobal "x = x + 100"
    WScript.Echo "ExecuteGlobal leaves it:", x
    Execute "Dim made : made = ""local"""
    Execute "implicit = ""local too"""
    WScript.Echo "made in the procedure:", made, implicit
End Sub
InProcedure
InProcedure
WScript.Echo "the global:", x, "and nothing leaked:", IsEmpty(made), IsEmpty(implicit)

Class Counter
    Private m_count
    Public Sub Add(n) : Execute "m_count = m_count + n" : End Sub
    Public Property Get Count : Count = m_count : End Property
End Class
Dim ctr : Set ctr = New Counter
ctr.Add 2 : ctr.Add 3
WScript.Echo "Execute in a method sees the members:", ctr.Count

' Procedures may be defined again, the later one winning, also over one
' of the script's own; variables and classes may not.
Function Greet : Greet = "first" : End Function
WScript.Echo Greet
ExecuteGlobal "Function Greet : Greet = ""second"" : End Function"
WScript.Echo Greet
ExecuteGlobal "Function Greet : Greet = ""third"" : End Function"
WScript.Echo Greet, Eval("Greet")
ExecuteGlobal "Dim y : y = 3 : Const K = 4"
WScript.Echo y, K
On Error Resume Next
ExecuteGlobal "Dim y" : WScript.Echo "Dim y again:", Err.Number, Err.Description : Err.Clear
ExecuteGlobal "Dim x" : WScript.Echo "Dim of the script's own x:", Err.Number : Err.Clear
ExecuteGlobal "Class Counter : End Class" : WScript.Echo "Class again:", Err.Number : Err.Clear
Execute "Dim x" : WScript.Echo "Execute Dim x at the global level:", Err.Number : Err.Clear
ExecuteGlobal "y = 1 +" : WScript.Echo "a syntax error:", Err.Number <> 0, Err.Source : Err.Clear
On Error GoTo 0

' Eval gives a value; in Eval "=" compares.
x = 5
WScript.Echo Eval("x * 2"), Eval("x = 5"), Eval("Greet & K")
