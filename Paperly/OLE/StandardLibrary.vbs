Option Explicit

' The script starts here.
Sub Main
    ' Put your code here.
End Sub

' Put your own procedures and functions here.

'--------------------------------------------------------------------------
' Standard functions for processing form fields
'--------------------------------------------------------------------------

' Returns the sum of the field over all pages of the template.
Function ASum(TemplateName, FieldName)
    Dim Pages, i
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    ASum = 0
    For i = 1 To Pages.Count
        ASum = ASum + Pages.Item(i).Fields.ItemByName(FieldName).ToDecimal
    Next
End Function

' Returns the sum of the products of two fields over all pages of the template.
Function ASumProduct(TemplateName, FieldName1, FieldName2)
    Dim Pages, i, Fields
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    ASumProduct = 0
    For i = 1 To Pages.Count
        Set Fields = Pages.Item(i).Fields
        ASumProduct = ASumProduct + Fields.ItemByName(FieldName1).ToDecimal * Fields.ItemByName(FieldName2).ToDecimal
    Next
End Function

' Returns the number of pages of the template.
Function ACount(TemplateName)
    ACount = Form.GetPagesForTemplate(TemplateName).Count
End Function

' Returns the number of pages of the template whose field is filled.
Function ACountNotEmpty(TemplateName, FieldName)
    Dim Pages, i
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    ACountNotEmpty = 0
    For i = 1 To Pages.Count
        If Pages.Item(i).Fields.ItemByName(FieldName).Value <> "" Then
            ACountNotEmpty = ACountNotEmpty + 1
        End If
    Next
End Function

' Returns the smallest number in the field over all pages of the template.
Function AMinNum(TemplateName, FieldName)
    Dim Pages, i, Value
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    AMinNum = Empty
    For i = 1 To Pages.Count
        Value = Pages.Item(i).Fields.ItemByName(FieldName).ToDecimal
        If Not IsEmpty(Value) And IsNumeric(Value) Then
            If IsEmpty(AMinNum) Then
                AMinNum = Value
            ElseIf Value < AMinNum Then
                AMinNum = Value
            End If
        End If
    Next
End Function

' Returns the largest number in the field over all pages of the template.
Function AMaxNum(TemplateName, FieldName)
    Dim Pages, i, Value
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    AMaxNum = Empty
    For i = 1 To Pages.Count
        Value = Pages.Item(i).Fields.ItemByName(FieldName).ToDecimal
        If Not IsEmpty(Value) And IsNumeric(Value) Then
            If IsEmpty(AMaxNum) Then
                AMaxNum = Value
            ElseIf Value > AMaxNum Then
                AMaxNum = Value
            End If
        End If
    Next
End Function

' Returns the earliest date in the field over all pages of the template.
Function AMinDate(TemplateName, FieldName)
    Dim Pages, i, Value
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    AMinDate = Empty
    For i = 1 To Pages.Count
        Value = Pages.Item(i).Fields.ItemByName(FieldName).ToDate
        If IsDate(Value) Then
            If IsEmpty(AMinDate) Then
                AMinDate = Value
            ElseIf Value < AMinDate Then
                AMinDate = Value
            End If
        End If
    Next
End Function

' Returns the latest date in the field over all pages of the template.
Function AMaxDate(TemplateName, FieldName)
    Dim Pages, i, Value
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    AMaxDate = Empty
    For i = 1 To Pages.Count
        Value = Pages.Item(i).Fields.ItemByName(FieldName).ToDate
        If IsDate(Value) Then
            If IsEmpty(AMaxDate) Then
                AMaxDate = Value
            ElseIf Value > AMaxDate Then
                AMaxDate = Value
            End If
        End If
    Next
End Function

' Returns the smallest text in the field over all pages of the template.
Function AMinText(TemplateName, FieldName)
    Dim Pages, i, Value
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    AMinText = Empty
    For i = 1 To Pages.Count
        Value = Pages.Item(i).Fields.ItemByName(FieldName).Value
        If i = 1 Then
            AMinText = Value
        ElseIf Value < AMinText Then
            AMinText = Value
        End If
    Next
End Function

' Returns the largest text in the field over all pages of the template.
Function AMaxText(TemplateName, FieldName)
    Dim Pages, i, Value
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    AMaxText = Empty
    For i = 1 To Pages.Count
        Value = Pages.Item(i).Fields.ItemByName(FieldName).Value
        If i = 1 Then
            AMaxText = Value
        ElseIf Value > AMaxText Then
            AMaxText = Value
        End If
    Next
End Function

' Returns the field's value on the first page of the template.
Function AFirst(TemplateName, FieldName)
    Dim Pages
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    AFirst = Empty
    If Pages.Count > 0 Then AFirst = Pages.Item(1).Fields.ItemByName(FieldName).Value
End Function

' Returns the field's value on the last page of the template.
Function ALast(TemplateName, FieldName)
    Dim Pages
    Set Pages = Form.GetPagesForTemplate(TemplateName)
    ALast = Empty
    If Pages.Count > 0 Then ALast = Pages.Item(Pages.Count).Fields.ItemByName(FieldName).Value
End Function

' Calls a procedure by name and records its error instead of stopping.
Sub SafeCall(ProcedureName)
    On Error Resume Next
    Execute "call " & ProcedureName
    If Err.Number <> 0 Then
        Form.SetError "Internal VBScript error in " & ProcedureName & ":#" & Err.Number & " " & Err.Description, , EL_CriticalError
    End If
End Sub
