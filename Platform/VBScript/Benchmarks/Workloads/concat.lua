-- Texts built with .. : a growing one, and a line of several parts.
local s, n, t = "", 0, nil
for i = 1, 1000000 do
  s = s .. "ab"
  if #s > 1000 then s = "" end
  t = "Row " .. i .. ": " .. s
  n = n + #t
end
print(n)
