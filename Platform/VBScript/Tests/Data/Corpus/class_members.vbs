' Classes: member arrays and ReDim, global arrays from methods, Me,
' constants, default properties.
Dim shared(2), grown()
shared(0) = "first"

Class Stack
    Private items()
    Private count
    Public fixedSlots(1)
    Private Const Growth = 2
    Const Kind = "stack"
    Private Sub Class_Initialize : ReDim items(0) : count = 0 : End Sub
    Public Sub Push(v)
        If count > UBound(items) Then ReDim Preserve items(count * Growth)
        items(count) = v : count = count + 1
    End Sub
    Public Function Pop : count = count - 1 : Pop = items(count) : End Function
    Public Property Get Size : Size = count : End Property
    Public Property Get Capacity : Capacity = UBound(items) + 1 : End Property
    Public Function Self : Set Self = Me : End Function
    Public Function Chain(v) : Me.Push v : Set Chain = Me : End Function
    Public Sub TouchGlobals : shared(1) = "set by a method" : ReDim Preserve grown(2) : grown(2) = Kind : End Sub
    Public Sub Regrow : ReDim fixedSlots(3) : End Sub
End Class

Dim st
Set st = New Stack
st.Push "a" : st.Push "b" : st.Push "c"
WScript.Echo st.Size, st.Capacity, st.Pop, st.Pop, st.Size
WScript.Echo st.Chain("x").Chain("y").Size, st.Self Is st, TypeName(st.Self)
st.TouchGlobals
WScript.Echo shared(0), "/", shared(1), "/", UBound(grown), grown(2)
st.fixedSlots(1) = "slot" : WScript.Echo st.fixedSlots(1), UBound(st.fixedSlots)
On Error Resume Next
st.Regrow : WScript.Echo "ReDim of a fixed member array:", Err.Number : Err.Clear
On Error GoTo 0

' A default property with an argument, and one read and written as the
' object's value.
Class Table
    Private cells(9)
    Public Default Property Get Cell(i) : Cell = cells(i) : End Property
    Public Property Let Cell(i, v) : cells(i) = v : End Property
End Class
Class Box
    Private m_value
    Public Default Property Get Value : Value = m_value : End Property
    Public Property Let Value(v) : m_value = v : End Property
End Class
Dim t, bx
Set t = New Table
t(3) = "three" : t.Cell(4) = "four"
WScript.Echo t(3), t.Cell(4), IsEmpty(t(5))
Set bx = New Box
bx.Value = 41
WScript.Echo bx, bx + 1, "[" & bx & "]", Len(bx), TypeName(bx), VarType(bx)
