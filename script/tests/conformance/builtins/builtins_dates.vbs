d = DateSerial(2024, 1, 31)
WScript.Echo d, Year(d), Month(d), Day(d), Weekday(d), WeekdayName(Weekday(d)), MonthName(Month(d))
WScript.Echo DateAdd("m", 1, d), DateAdd("yyyy", 1, #2/29/2024#), DateAdd("d", -31, d), DateAdd("h", 36, d)
WScript.Echo DateDiff("d", #1/1/2024#, #3/1/2024#), DateDiff("m", #1/31/2024#, #2/1/2024#), DateDiff("yyyy", #12/31/2023#, #1/1/2024#), DateDiff("ww", #1/6/2024#, #1/7/2024#)
WScript.Echo DatePart("q", #5/1/2024#), DatePart("y", #3/1/2024#), DatePart("ww", #12/31/2024#, vbMonday, vbFirstFourDays), DatePart("w", #1/1/2024#)
t = TimeSerial(13, 5, 9)
WScript.Echo t, Hour(t), Minute(t), Second(t), TimeSerial(25, 0, 0)
x = DateSerial(2024, 1, 5) + t
WScript.Echo FormatDateTime(x), FormatDateTime(x, vbLongDate), FormatDateTime(x, vbShortDate), FormatDateTime(x, vbLongTime), FormatDateTime(x, vbShortTime)
WScript.Echo DateValue("1/15/2024 10:30 PM"), TimeValue("10:30 PM"), IsDate("1/15/2024"), IsDate("2/30/2024"), CDate("March 3, 2024")
WScript.Echo TypeName(Now), TypeName(Date), TypeName(Time), TypeName(Timer), Int(Now) = Date
WScript.Echo DateSerial(99, 1, 1), DateSerial(2024, 13, 1), DateSerial(2024, 3, 0)
On Error Resume Next
x = DateAdd("x", 1, d)
WScript.Echo Err.Number
Err.Clear
x = DateSerial(10000, 1, 1)
WScript.Echo Err.Number
Err.Clear
x = MonthName(13)
WScript.Echo Err.Number
