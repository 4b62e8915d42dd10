WScript.Echo "never runs"
If True Then
  x = 1
