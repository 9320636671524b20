' Under On Error Resume Next an error in a condition or a For Each goes on into the block
On Error Resume Next
Dim x, n
If 1 / 0 = 1 Then WScript.Echo "then", Err.Number Else WScript.Echo "else"
Err.Clear
n = 0
For Each x In Empty
  n = n + 1
Next
WScript.Echo "for each", n, Err.Number
Err.Clear
If Err.Number = 0 Then WScript.Echo "cleared"
' Compile errors of dynamic code carry their number, text and source
Eval "1 +"
WScript.Echo Err.Number, Err.Description, Err.Source
Err.Clear
Execute "If x Then"
WScript.Echo Err.Number, Err.Description
Err.Clear
ExecuteGlobal "Dim dup"
ExecuteGlobal "Dim dup"
WScript.Echo Err.Number, Err.Description
Err.Clear
' Err.Raise keeps what it is given
Err.Raise vbObjectError + 3, "Mine", "my text", "help.chm", 42
WScript.Echo Err.Number, Err.Source, Err.Description, Err.HelpFile, Err.HelpContext
Err.Raise 13
WScript.Echo Err.Number, Err.Source, Err.Description, "[" & Err.HelpFile & "]", Err.HelpContext
Err.Clear
CInt 5
WScript.Echo Err.Number
Err.Clear
Dim fixed(2)
ReDim fixed(5)
WScript.Echo Err.Number
Err.Clear
Dim o : Set o = Nothing
x = o.Name
WScript.Echo Err.Number
