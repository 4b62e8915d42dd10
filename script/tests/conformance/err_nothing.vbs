Set o = Nothing
o.Run
