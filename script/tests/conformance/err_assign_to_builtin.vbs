ReDim Len(2)
For Len = 1 To 2 : Next
