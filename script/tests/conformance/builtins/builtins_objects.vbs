Set re = New RegExp
re.Pattern = "(\w)(\d)"
re.Global = True
Set ms = re.Execute("éé a1 b2 c3")
WScript.Echo ms.Count, ms(1).Value, ms(1).FirstIndex, ms(1).Length, ms(1).SubMatches(0), ms(1).SubMatches(1)
For Each m In ms
  WScript.Echo m.Value & "@" & m.FirstIndex
Next
WScript.Echo ms.Item(0), TypeName(re), TypeName(ms), TypeName(ms(0))
WScript.Echo re.Test("zz"), re.Test("z9"), re.Replace("a1 b2", "$2$1"), re.Replace("a1", "[$&]")
re.Global = False
WScript.Echo re.Replace("a1 b2", "x")
re.Pattern = "^B"
re.IgnoreCase = True
re.Multiline = True
WScript.Echo re.Test("a" & vbLf & "b")
Set re2 = CreateObject("VBScript.RegExp")
re2.Pattern = "("
On Error Resume Next
x = re2.Test("a")
WScript.Echo Err.Number, Err.Description
On Error GoTo 0

Set d = CreateObject("Scripting.Dictionary")
d.Add "a", 1
d.Add "b", 2
d("c") = 3
WScript.Echo d.Count, d("b"), d.Item("c"), d.Exists("a"), d.Exists("A")
For Each k In d
  WScript.Echo k, d(k)
Next
d.Key("a") = "z"
WScript.Echo Join(d.Keys, ","), Join(d.Items, ",")
d.Remove "b"
WScript.Echo Join(d.Keys, ","), TypeName(d)
x = d("missing")
WScript.Echo d.Count, IsEmpty(x)
On Error Resume Next
d.Add "z", 9
WScript.Echo Err.Number, Err.Description
Err.Clear
d.Remove "nope"
WScript.Echo Err.Number, Err.Description
Err.Clear
d.CompareMode = vbTextCompare
WScript.Echo Err.Number
On Error GoTo 0
Set t = CreateObject("Scripting.Dictionary")
t.CompareMode = vbTextCompare
t.Add "Key", 1
WScript.Echo t.Exists("KEY"), t.CompareMode
t.Add 1, "one"
WScript.Echo t.Exists(1.0), t.Exists("1")
t.RemoveAll
WScript.Echo t.Count
