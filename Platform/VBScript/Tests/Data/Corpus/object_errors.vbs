' Run-time errors of calls on objects, trapped, and what Err holds after each.
Class Account
    Public Owner
    Private m_balance
    Public Function Deposit(amount) : m_balance = m_balance + amount : Deposit = m_balance : End Function
    Public Sub Move(amount, target) : End Sub
    Public Property Get Balance : Balance = m_balance : End Property
    Public Property Get Limit : Limit = 100 : End Property
    Public Property Let Note(v) : End Property
    Private Sub Audit : End Sub
End Class

Dim acct, none, blank, r
Set acct = New Account
Set none = Nothing
On Error Resume Next

Sub Report(what)
    WScript.Echo what, "|", Err.Number, "|", Err.Description, "|", Err.Source
    Err.Clear
End Sub

r = acct.Deposit(1, 2) : Report "a function given two arguments for one"
r = acct.Deposit() : Report "a function given none"
acct.Move 1 : Report "a sub given one argument for two"
acct.Limit = 5 : Report "a property that has only Get"
acct.Deposit = 5 : Report "a method assigned to"
acct.Audit : Report "a private sub from outside"
acct.Withdraw 5 : Report "a member the class lacks"
r = acct.Withdraw : Report "the same, read"
none.Deposit 1 : Report "a method on Nothing"
r = none.Balance : Report "a property of Nothing"
none.Owner = "x" : Report "an assignment to a member of Nothing"
blank.Deposit 1 : Report "a method on Empty"
Set acct.Owner = 5 : Report "Set of a number"
r = acct : Report "the value of an object without a default member"
r = acct.Deposit(10) : Report "a good call clears nothing: Err is still 0"

' An error inside a procedure without a handler ends that procedure and
' reaches the caller's; Err keeps it after a procedure that trapped it.
Sub Inner : Dim z : z = 1 / 0 : WScript.Echo "not reached" : End Sub
Sub Trapping : On Error Resume Next : Dim z : z = CInt("x") : End Sub
Inner : Report "from a procedure without a handler"
Trapping : Report "after a procedure that trapped its own error"

' Err.Raise with and without the source and text.
Err.Raise 1000, "Mine", "my text" : Report "Err.Raise with all parts"
Err.Raise 13 : Report "Err.Raise of a known number"
Err.Raise vbObjectError + 5, "Lib" : Report "Err.Raise of an object error"
Err.Raise 6 : On Error Resume Next : Report "On Error Resume Next clears Err"
