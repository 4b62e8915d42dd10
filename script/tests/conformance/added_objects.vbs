' An added object: members with and without its name, by-reference arguments, its failures.
WScript.Echo nqset.RegReadValue("HKLM\Software\X"), RegReadValue("HKCU\Y")
a = "first" : b = "second"
nqset.Swap a, b : WScript.Echo a, b
Swap a, b : WScript.Echo a, b
Sub SwapInside(p, q) : nqset.Swap p, q : End Sub
SwapInside a, b : WScript.Echo "through a byref parameter", a, b
n = ListInto(list) : WScript.Echo n, UBound(list), list(0), list(2)
SetUIElement 1, "element" : WScript.Echo GetUIElement(1), nqset.GetUIElement(1)
WScript.Echo nqset.Twice(21), Twice(Twice(1))
Set same = nqset : WScript.Echo same.Twice(5), TypeName(nqset), IsObject(nqset)
On Error Resume Next
RegWriteValue "HKLM\X", 1, 1
WScript.Echo "failure:", Err.Number <> 0, Err.Description
WScript.Echo "source:", Err.Source
Err.Clear
x = GetUIElement(99)
WScript.Echo Err.Description
Err.Clear
nqset.NoSuchMember 1
WScript.Echo Err.Number, Err.Description
Err.Clear
x = nqset.RegReadValue()
WScript.Echo "argument count:", Err.Number
On Error GoTo 0
nqset.RegWriteValue "HKLM\X", 1, 1
