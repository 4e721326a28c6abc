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
  -- Each player's request is formatted once here: per request the client only
  -- picks one, as cheap as the static request it sends to nginx.
  for i, p in ipairs(players) do
    local path = "/v3/games/leaderboards/" .. board .. "/scopes/lifetime?limit=20&aboveCount=5&playerId=" .. p[1]
    players[i] = wrk.format("GET", path, { ["pn"] = game, ["p"] = "1", ["Authorization"] = "Bearer " .. p[2] })
  end
end

function request()
  return players[math.random(#players)]
end
