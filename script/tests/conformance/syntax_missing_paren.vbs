WScript.Echo (1 + 2
