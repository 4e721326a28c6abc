-- wrk script: leaderboard fetch around a random sampled player.
-- args: players-file board-id game-package-id
-- The players file holds "playerId secret" lines written by the seeding tool.
local players = {}
local board, game

function init(args)
  local path = args[1]
  board = args[2]
  game = args[3]
  for line in io.lines(path) do
    local id, secret = line:match("^(%-?%d+)%s+(%S+)")
    if id then
      players[#players + 1] = { id, secret }
    end
  end
  if #players == 0 then
    error("no players in " .. path)
  end
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
end

function request()
  local p = players[math.random(#players)]
  local path = "/v3/games/leaderboards/" .. board .. "/scopes/lifetime?limit=20&aboveCount=5&playerId=" .. p[1]
  return wrk.format("GET", path, { ["pn"] = game, ["p"] = "1", ["Authorization"] = "Bearer " .. p[2] })
end
