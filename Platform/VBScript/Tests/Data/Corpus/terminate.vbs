' Class_Terminate runs once when the last reference goes, also after an error unwound the call
Dim keep, log
Class T
  Public Name
  Private Sub Class_Terminate
    log = log & "[end " & Name & "]"
  End Sub
End Class
Class Back
  Private Sub Class_Terminate
    Set keep = Me
    log = log & "[back]"
  End Sub
End Class
Sub Scope
  Dim t : Set t = New T : t.Name = "local"
End Sub
Scope
Dim a, b : Set a = New T : a.Name = "a" : Set b = a
Set a = Nothing
log = log & "[a still held]"
Set b = Nothing
Dim c : Set c = New Back : Set c = Nothing
WScript.Echo log, TypeName(keep)
Set keep = Nothing
log = ""
Sub Fails
  Dim t : Set t = New T : t.Name = "unwound"
  Err.Raise 5
End Sub
On Error Resume Next
Fails
WScript.Echo log, Err.Number
