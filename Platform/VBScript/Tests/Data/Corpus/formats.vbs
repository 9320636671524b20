' The Format functions and Escape and Unescape in the English locale: Show
' (the corpus library) gives the text of each case, or the number of its error.

Dim c
' FormatNumber: digits after the point (rounded half away from zero), a
' leading zero, parentheses for negative numbers, group separators.
For Each c In Array("FormatNumber(1234.5678)", "FormatNumber(1234.5678, 0)", "FormatNumber(0.5, 0)", _
                    "FormatNumber(2.5, 0)", "FormatNumber(-0.5, 0)", "FormatNumber(0.25, 1)", _
                    "FormatNumber(-1234.5, 1, , True)", "FormatNumber(0.5, 2, False)", _
                    "FormatNumber(-0.5, 2, False)", "FormatNumber(1234567, 2, , , False)", _
                    "FormatNumber(""1234.5"")", "FormatNumber(Empty)", "FormatNumber(True)", "FormatNumber(0)", _
                    "FormatNumber(123, -1)", "FormatNumber(""abc"")", "FormatNumber(1, 2, 5)")
    Show c
Next
' FormatCurrency and FormatPercent: the symbol, parentheses by default for
' negative amounts, the percent sign after the number times 100.
For Each c In Array("FormatCurrency(1234.5)", "FormatCurrency(-1234.5)", "FormatCurrency(-1234.5, 0, , False)", _
                    "FormatCurrency(0.5, 0)", "FormatCurrency(0.5, 2, False)", "FormatPercent(0.1234)", _
                    "FormatPercent(0.1234, 1)", "FormatPercent(-0.5, 0, , True)", "FormatPercent(12.345, 0)")
    Show c
Next
' FormatDateTime: the general date, the short date, the long and short time.
For Each c In Array("FormatDateTime(#1/2/2003 1:02:03 PM#)", "FormatDateTime(#1/2/2003 1:02:03 PM#, vbShortDate)", "FormatDateTime(#1/2/2003 1:02:03 PM#, vbLongTime)", _
                    "FormatDateTime(#1/2/2003 1:02:03 PM#, vbShortTime)", "FormatDateTime(#1/2/2003#)", _
                    "FormatDateTime(#1/2/2003#, vbLongTime)", "FormatDateTime(#1/2/2003#, vbShortTime)", _
                    "FormatDateTime(#1:02:03 PM#)", "FormatDateTime(#1:02:03 PM#, vbShortDate)", _
                    "FormatDateTime(""1/2/2003"", vbShortDate)", "FormatDateTime(Empty)", "FormatDateTime(5, 5)", _
                    "FormatDateTime(""x"")")
    Show c
Next
' Escape keeps letters, digits and @*_+-./; the rest becomes %XX, or %uXXXX
' above 255. Unescape reads both back and leaves anything else alone.
For Each c In Array("Escape(""a b+c/d?e=f"")", "Escape(""~!#$%^&()"")", "Escape(""caf"" & ChrW(233) & ChrW(8364))", _
                    "Escape(Empty)", "Escape(12.5)", "Unescape(""%41%u0042%zz%u12%"")", _
                    "Unescape(""%e9"")", "Unescape(""a+b"")", _
                    "Unescape(Escape(""<a href='x'>"" & ChrW(1234) & ""</a>"")) = ""<a href='x'>"" & ChrW(1234) & ""</a>""")
    Show c
Next
