-- A loop with a call per iteration.
local function Add(a, b)
  return a + b
end
local s = 0
for i = 1, 5000000 do
  s = Add(s, i) % 1000003
end
print(s)
