' GetRef: a procedure called through the object it gives, with and without
' arguments; recursion, deep and through GetRef.
Function Factorial(n)
    If n <= 1 Then Factorial = 1 Else Factorial = n * Factorial(n - 1)
End Function
Function Apply(f, v) : Apply = f(v) : End Function
Sub Shout(s) : WScript.Echo "shout", s : End Sub
Sub Tick : WScript.Echo "tick" : End Sub

Dim f, g
Set f = GetRef("Factorial")
WScript.Echo TypeName(f), f(5), Apply(f, 6), Apply(GetRef("factorial"), 7)
Set g = GetRef("Shout")
g "one"
Call g("two")
Set g = GetRef("Tick")
g
Call g()

' A function that recurses through a reference to itself.
Dim self
Function Fib(n)
    If n < 2 Then Fib = n Else Fib = self(n - 1) + self(n - 2)
End Function
Set self = GetRef("Fib")
WScript.Echo Fib(15), Factorial(20), Factorial(170) > 1E306

' Recursion a thousand levels deep, and mutual recursion.
Function Depth(n) : If n = 0 Then Depth = 0 Else Depth = 1 + Depth(n - 1)
End Function
Function IsEven(n) : If n = 0 Then IsEven = True Else IsEven = IsOdd(n - 1)
End Function
Function IsOdd(n) : If n = 0 Then IsOdd = False Else IsOdd = IsEven(n - 1)
End Function
WScript.Echo Depth(1000), IsEven(900), IsOdd(901)

' A procedure defined by ExecuteGlobal, and names that are none.
ExecuteGlobal "Function Later(v) : Later = v & ""!"" : End Function"
WScript.Echo GetRef("Later")("late")
On Error Resume Next
Set g = GetRef("NoSuchProcedure") : WScript.Echo "unknown name:", Err.Number : Err.Clear
Set g = GetRef("Factorial") : g 1, 2 : WScript.Echo "too many arguments:", Err.Number : Err.Clear
