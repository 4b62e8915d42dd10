' Start-up only: subtracted from every other time.
