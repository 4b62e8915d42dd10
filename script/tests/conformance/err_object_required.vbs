s = "text"
WScript.Echo s.Length
