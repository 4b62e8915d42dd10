' Under the safe subset only the built-in objects can be created.
Set d = CreateObject("Scripting.Dictionary")
d("k") = "v" : WScript.Echo d.Count, d("k"), TypeName(d)
Set r = CreateObject("VBScript.RegExp")
r.Pattern = "^\d+$" : WScript.Echo r.Test("123"), r.Test("12a"), TypeName(r)
Set r2 = New RegExp : WScript.Echo TypeName(r2)
On Error Resume Next
Set fso = CreateObject("Scripting.FileSystemObject")
WScript.Echo Err.Number, Err.Description
Err.Clear
Set sh = CreateObject("WScript.Shell")
WScript.Echo Err.Number, Err.Description
Err.Clear
Set w = GetObject("winmgmts:")
WScript.Echo Err.Number
Err.Clear
MsgBox "hello"
WScript.Echo "MsgBox without a window:", Err.Number, Err.Description
