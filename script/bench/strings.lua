-- String appends, then Len, Mid and InStr over the result.
local s = ""
for i = 1, 30000 do
  s = s .. string.char(97 + (i % 26))
end
local n = 0
for i = 1, 30000 do
  if string.sub(s, i, i + 2) == "abc" then n = n + 1 end
  n = n + #s % 7
end
local c = 0
for i = 1, 30 do
  local p = 1
  while true do
    p = string.find(s, "xyz", p, true)
    if p == nil then break end
    c = c + 1
    p = p + 1
  end
end
print(n .. " " .. c)
