-- Bubble sort of 2,000 pseudo-random integers in an array.
local a = {}
local n = 2000
local x = 12345
for i = 0, n - 1 do
  x = (x * 1103 + 12345) % 65536
  a[i] = x
end
for i = 0, n - 2 do
  for j = 0, n - 2 - i do
    if a[j] > a[j + 1] then
      local t = a[j]
      a[j] = a[j + 1]
      a[j + 1] = t
    end
  end
end
print(a[0] .. " " .. a[n - 1] .. " " .. a[1000])
