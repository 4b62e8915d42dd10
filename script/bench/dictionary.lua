-- A table with 100,000 keys: add, look up, read.
local d = {}
local count = 0
for i = 1, 100000 do
  local k = "k" .. i
  if d[k] ~= nil then error("key exists") end
  d[k] = i
  count = count + 1
end
local s = 0
for i = 1, 100000 do
  if d["k" .. i] ~= nil then s = s + d["k" .. i] end
end
print(count .. " " .. s)
