' Date arithmetic with parts out of range and negative: Show (the corpus
' library) gives the subtype and value of each case, or the number of its error.

Dim c
' DateSerial carries months and days over into the next larger part, both
' ways; years 0 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
For Each c In Array("DateSerial(2003, 13, 1)", "DateSerial(2003, 0, 1)", "DateSerial(2003, -1, 1)", _
                    "DateSerial(2003, 1, 0)", "DateSerial(2003, 1, -1)", "DateSerial(2003, 3, -30)", _
                    "DateSerial(2003, 2, 29)", "DateSerial(2004, 2, 29)", "DateSerial(2003, 25, 40)", _
                    "DateSerial(2003, -13, 1)", "DateSerial(99, 1, 1)", "DateSerial(29, 1, 1)", _
                    "DateSerial(30, 1, 1)", "DateSerial(0, 0, 0)", "DateSerial(100, 1, 1)", _
                    "DateSerial(100, 0, 1)", "DateSerial(9999, 12, 31)", "DateSerial(9999, 12, 32)", _
                    "DateSerial(2003.6, 1.5, 1.5)", "DateSerial(""2003"", ""2"", ""3"")", _
                    "DateSerial(1899, 12, 29)", "DateSerial(2003, 1, Null)")
    Show c
Next
' TimeSerial carries over the same way.
For Each c In Array("TimeSerial(12, 90, 90)", "TimeSerial(25, 0, 0)", "TimeSerial(0, 0, 59)")
    Show c
Next
' DateAdd keeps the day within the month it lands in, rounds a fractional
' count and refuses what leaves the years 100 to 9999.
For Each c In Array("DateAdd(""m"", 1, #1/31/2003#)", "DateAdd(""m"", 1, #1/31/2004#)", _
                    "DateAdd(""m"", -1, #3/31/2003#)", "DateAdd(""yyyy"", 1, #2/29/2004#)", _
                    "DateAdd(""q"", -1, #1/15/2003#)", "DateAdd(""d"", -1, #1/1/2003#)", _
                    "DateAdd(""y"", 3, #1/1/2003#)", "DateAdd(""w"", 3, #1/1/2003#)", _
                    "DateAdd(""ww"", -2, #1/1/2003#)", "DateAdd(""h"", 25, #1/1/2003#)", _
                    "DateAdd(""n"", -90, #1/1/2003#)", "DateAdd(""s"", 3661, #1/1/2003#)", _
                    "DateAdd(""d"", 1.6, #1/1/2003#)", "DateAdd(""d"", -1.6, #1/1/2003#)", _
                    "DateAdd(""d"", 1, ""1/1/2003"")", "DateAdd(""h"", -1, #12/30/1899#)", _
                    "DateAdd(""yyyy"", 10000, #1/1/2003#)", "DateAdd(""x"", 1, #1/1/2003#)", _
                    "DateAdd(""d"", 1, ""never"")")
    Show c
Next
' DateDiff counts the boundaries crossed between the two dates; backwards
' it is negative.
For Each c In Array("DateDiff(""d"", #1/1/2003#, #12/31/2002#)", "DateDiff(""m"", #1/31/2003#, #2/1/2003#)", _
                    "DateDiff(""yyyy"", #12/31/2002#, #1/1/2003#)", "DateDiff(""q"", #1/1/2003#, #12/31/2003#)", _
                    "DateDiff(""ww"", #1/1/2003#, #1/31/2003#)", "DateDiff(""w"", #1/1/2003#, #1/31/2003#)", _
                    "DateDiff(""w"", #1/31/2003#, #1/1/2003#)", "DateDiff(""y"", #1/1/2003#, #3/1/2003#)", _
                    "DateDiff(""h"", #1/1/2003 10:59:59 PM#, #1/1/2003 11:00:00 PM#)", _
                    "DateDiff(""n"", #1/1/2003#, #1/2/2003#)", "DateDiff(""s"", #1/1/2003#, #1/2/2003#)", _
                    "DateDiff(""d"", #1/1/2003 11:00 PM#, #1/2/2003 1:00 AM#)", _
                    "DateDiff(""h"", #12/29/1899 6:00 PM#, #12/30/1899 6:00 AM#)", _
                    "DateDiff(""ww"", #1/4/2003#, #1/5/2003#)", "DateDiff(""ww"", #1/4/2003#, #1/5/2003#, vbMonday)", _
                    "DateDiff(""s"", #1/1/1900#, #1/1/2000#)", "DateDiff(""d"", Null, #1/1/2000#)", _
                    "DateDiff(""z"", #1/1/2000#, #1/1/2000#)")
    Show c
Next
' Parts of a date.
For Each c In Array("DatePart(""ww"", #1/8/2003#, vbMonday, vbFirstFourDays)", "DatePart(""y"", #12/31/2004#)", _
                    "DatePart(""q"", #8/1/2003#)", "Weekday(#1/1/2003#)", "Weekday(#1/1/2003#, vbMonday)", _
                    "Year(0)", "Month(""2003-05-06"")", "Day(-1)", "Hour(0.75)", "MonthName(0)", _
                    "WeekdayName(1, True, vbMonday)")
    Show c
Next
