-- wrk script: event-log batches of distinct gameplay records from sampled players.
-- args: players-file game-package-id records-per-batch
local players = {}
local game, perBatch
local seq = 0
local salt

function init(args)
  for line in io.lines(args[1]) do
    local id, secret = line:match("^(%-?%d+)%s+(%S+)")
    if id then
      players[#players + 1] = { id, secret }
    end
  end
  game = args[2]
  perBatch = tonumber(args[3])
  salt = tostring({}):sub(8)
  math.randomseed(os.time() + tonumber(salt, 16))
end

-- One record in the SDK's shape; sessionId and eventAt make each one distinct.
local function record(userId, n)
  return string.format(
    '{"userId":%s,"sessionId":%d,"appVersion":"0.1.0","eventAt":%d.5,"data":{"level":%d,"result":"WIN"}}',
    userId, tonumber(salt, 16) % 1000000, n, n % 500)
end

function request()
  local p = players[math.random(#players)]
  local parts = {}
  for i = 1, perBatch do
    seq = seq + 1
    parts[i] = record(p[1], seq)
  end
  local body = '{"events":[' .. table.concat(parts, ",") .. ']}'
  return wrk.format("POST", "/v4/eventlog/level",
    { ["pn"] = game, ["p"] = "1", ["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. p[2] },
    body)
end

-- Batches are few and large, so looking at each answer costs little here.
local refused = 0
function response(status, headers, body)
  if status ~= 200 then
    refused = refused + 1
    if refused <= 3 then
      io.stderr:write("ingest answered " .. status .. ": " .. body:sub(1, 200) .. "\n")
    end
  end
end
