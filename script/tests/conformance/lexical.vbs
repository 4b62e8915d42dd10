' Comments, Rem, continuation lines, separators, literals and letter case.
Rem a whole-line remark
Dim a, b : a = 1 : b = 2 ' trailing comment
WScript.Echo a, _
  b, _
  a + b
wscript.echo "He said ""hi""", "", "x" ' doubled quotes
WSCRIPT.ECHO &HFF, &hff&, &HFFFF, &HFFFF&, &H7FFFFFFF, &HFFFFFFFF, &O777, &17
WScript.Echo TypeName(&HFF), TypeName(&H8000), TypeName(&H10000), TypeName(32767), TypeName(32768)
WScript.Echo 1.5, .5, 1E3, 1.5E-3, 2.5e+2, TypeName(1.0), TypeName(2147483648)
WScript.Echo #2003-01-02#, #12/31/1999 11:59:00 PM#, TypeName(#1/1/2000#)
WScript.Echo True, False, TypeName(Empty), TypeName(Null), TypeName(Nothing)
Dim [my var] : [my var] = "bracketed" : WScript.Echo [my var]
If a = 1 Then WScript.Echo "single line" : WScript.Echo "second statement"
If a = 2 Then WScript.Echo "no" Else WScript.Echo "else part"
x = 5 : If x > 1 Then If x > 3 Then WScript.Echo "nested single line"
WScript.Echo 1 + _
     2 + _
     3
WScript.Echo #1/2/03 10:30 PM#, CDbl(#1/1/1900 6:00#), #March 4, 2001#, Month(#4/5/2006#)
