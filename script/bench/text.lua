-- String functions on a text of about 100 kB.
local t = ""
for i = 1, 2000 do
  t = t .. "The quick brown fox " .. i .. " jumps over the lazy dog." .. "\n"
end
local n = 0
for k = 1, 20 do
  local u = string.upper(t)
  u = string.lower(u)
  u = string.gsub(u, "fox", "cat")
  local parts = {}
  local from = 1
  while true do
    local p = string.find(u, "\n", from, true)
    if p == nil then parts[#parts + 1] = string.sub(u, from); break end
    parts[#parts + 1] = string.sub(u, from, p - 1)
    from = p + 1
  end
  n = n + #parts - 1
  u = string.reverse(u)
  n = n + (string.find(u, "spmuj 1 tac nworb kciuq eht", 1, true) or 0) + #u
end
print(#t .. " " .. n)
