-- Recursive calls.
local function Fib(n)
  if n < 2 then
    return n
  else
    return Fib(n - 1) + Fib(n - 2)
  end
end
print(Fib(30))
