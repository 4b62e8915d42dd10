' Classes: fields, properties, methods, default members, Me, Initialize and Terminate.
Class Account
  Private balance_
  Public Owner
  Private Sub Class_Initialize
    balance_ = 0
    Owner = "nobody"
    WScript.Echo "init"
  End Sub
  Private Sub Class_Terminate
    WScript.Echo "terminate", Owner
  End Sub
  Public Property Get Balance : Balance = balance_ : End Property
  Public Property Let Balance(v)
    If v < 0 Then Err.Raise 5, "Account", "negative balance"
    balance_ = v
  End Property
  Public Function Deposit(amount)
    Balance = balance_ + amount
    Set Deposit = Me
  End Function
  Public Default Property Get Summary
    Summary = Owner & ": " & balance_
  End Property
  Private Function Secret : Secret = 42 : End Function
  Public Function Peek(other) : Peek = other.Secret : End Function
End Class

Class Node
  Public Value, NextNode
  Public Property Set Link(n) : Set NextNode = n : End Property
  Public Property Get Link : Set Link = NextNode : End Property
End Class

Set acc = New Account
acc.Owner = "ann"
acc.Deposit(10).Deposit 5
WScript.Echo acc.Balance, acc, TypeName(acc), IsObject(acc), VarType(acc) = vbString
acc.Balance = 100 : WScript.Echo acc.Summary
Set other = New Account : other.Owner = "bob"
WScript.Echo "private through the same class", acc.Peek(other)
Set other = Nothing
WScript.Echo "after nothing"
On Error Resume Next
acc.Balance = -1 : WScript.Echo Err.Number, Err.Source, Err.Description : Err.Clear
x = acc.Secret : WScript.Echo "private from outside", Err.Number : Err.Clear
acc.Missing = 1 : WScript.Echo "missing member", Err.Number : Err.Clear
On Error GoTo 0
Set n1 = New Node : n1.Value = 1
Set n2 = New Node : n2.Value = 2
Set n1.Link = n2
WScript.Echo n1.Link.Value, n1.NextNode Is n2, IsEmpty(n2.NextNode)
With acc
  .Owner = "carl"
  WScript.Echo .Owner, .Balance
  With n1
    WScript.Echo .Value
  End With
  WScript.Echo .Summary
End With
Sub Scope
  Dim local : Set local = New Account
  local.Owner = "local"
End Sub
Scope
WScript.Echo "end"
