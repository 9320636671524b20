' Conversion functions on texts and edge values: Show (the corpus library)
' gives the subtype and value of each case, or the number of its error.

Dim c
' Blanks, signs before and after, parentheses, the currency symbol and
' group separators of the user locale (here English).
For Each c In Array("CInt("" 12 "")", "CInt(""+5"")", "CInt(""-5"")", "CInt(""5-"")", "CDbl(""(12.5)"")", _
                    "CDbl(""1,234.5"")", "CLng(""$1,000"")", "CDbl(""12$"")", "CDbl("""")", "CDbl(""1 2"")", _
                    "CDbl(""abc"")", "CDbl(""--1"")", "CDbl(""(-1)"")")
    Show c
Next
' Exponents and the &H and &O forms.
For Each c In Array("CInt(""1e2"")", "CDbl(""1.5E-3"")", "CDbl(""1e"")", "CDbl("".5"")", "CDbl(""5."")", _
                    "CInt(""&H10"")", "CInt(""&HFFFF"")", "CLng(""&H10000"")", "CInt(""&O17"")", _
                    "CLng(""&HFFFFFFFF"")", "CDbl(""&H1F"")", "CInt(""&HG"")")
    Show c
Next
' The bounds of each subtype; halves round to the even neighbour.
For Each c In Array("CInt(""32767"")", "CInt(""32768"")", "CInt(-32768)", "CInt(-32769)", "CInt(32767.5)", _
                    "CInt(32766.5)", "CInt(-32768.5)", "CLng(2147483647)", "CLng(2147483647.5)", _
                    "CLng(""-2147483648"")", "CByte(255)", "CByte(256)", "CByte(-1)", "CByte(0.5)", "CByte(1.5)", _
                    "CCur(""922337203685477.5807"")", "CCur(""922337203685477.5808"")", "CCur(-922337203685477)", _
                    "CCur(""1.23456"")", "CSng(""3.5E38"")", "CDbl(""1E309"")", "CDbl(""1E-400"")")
    Show c
Next
' Dates from texts and numbers.
For Each c In Array("CDate(""1/2/2003"")", "CDate(""2003-01-02"")", "CDate(""Jan 2, 2003"")", _
                    "CDate(""2 January 2003"")", "CDate(""13:45"")", "CDate(""1:45 PM"")", _
                    "CDate(""1/2/2003 13:45"")", "CDate(""2/30/2003"")", "CDate(""37000"")", "CDate(37000)", _
                    "CDate(0)", "CDate(-1.5)", "CDate(""abc"")", "IsDate(""Jan 2, 2003"")", "IsDate(""37000"")")
    Show c
Next
' Truth values and what counts as a number.
For Each c In Array("CBool(""false"")", "CBool(""1"")", "CBool(""0"")", "CBool(""yes"")", "CBool(0.1)", _
                    "IsNumeric(""1,000"")", "IsNumeric(""$5"")", "IsNumeric(""(5)"")", "IsNumeric(""5-"")", _
                    "IsNumeric("""")", "IsNumeric("" "")", "IsNumeric(""&H1F"")", "IsNumeric(""1e5"")", _
                    "IsNumeric(""1e"")", "IsNumeric(Empty)", "IsNumeric(Null)", "IsNumeric(#1/1/2000#)")
    Show c
Next
