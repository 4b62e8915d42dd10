-- A pattern over 10,000 lines: test, then read a capture.
local n = 0
for i = 1, 10000 do
  local line
  if i % 5 == 0 then
    line = "# comment " .. i
  else
    line = "key" .. i .. "=" .. (i * 3)
  end
  if string.find(line, "^(%w+)=(%d+)$") then
    local _, v = string.match(line, "^(%w+)=(%d+)$")
    n = n + tonumber(v)
  end
end
print(n)
