' Conversions and formats in the separators of the user locale (SetLocale):
' Show (the corpus library) gives each case's subtype and value, or its error.

Dim c, nbsp
nbsp = ChrW(160)
SetLocale "lt-lt"
For Each c In Array("CDbl(""1,5"")", "CDbl(""-1 234,5"")", "CDbl(""1" & nbsp & "234,5"")", "CCur(""12,3456"")", _
                    "CStr(1.5)", "CStr(CCur(2.25))", "1.5 & """"", "IsNumeric(""2,5"")", "CDate(""2003-01-02"")", _
                    "CDate(""2003-01-02 13:45"")", "FormatNumber(1234.5)", "FormatCurrency(-1234.5)", _
                    "FormatPercent(0.5)", "FormatDateTime(#1/2/2003#, vbLongDate)", "FormatDateTime(#1/2/2003 1:02:03 PM#)")
    Show c
Next
SetLocale "de-de"
For Each c In Array("CDbl(""1.234,5"")", "CLng(""1.000"")", "CDbl(""1,5"")", "CStr(0.25)", _
                    "FormatNumber(1234.5)", "FormatCurrency(1234.5)", _
                    "FormatDateTime(#1/2/2003#, vbLongDate)")
    Show c
Next
SetLocale "en-us"
Show "CDbl(""1,5"")"
