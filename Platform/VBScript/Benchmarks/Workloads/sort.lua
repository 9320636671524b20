-- An array filled, then bubble-sorted.
local a = {}
local n = 3000
local seed = 12345
for i = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  a[i] = seed
end
for i = 0, n - 2 do
  for j = 0, n - 2 - i do
    if a[j] > a[j + 1] then
      local t = a[j]; a[j] = a[j + 1]; a[j + 1] = t
    end
  end
end
print(a[0] .. " " .. a[n - 1])
