WScript.Echo "start"
Sub Known(a) : End Sub
Known 1
NotDefined 1, 2
