#include "server/storage/RollupSchema.h"

namespace GameServer {
namespace {

// --- SQLite: what one record says, as expressions over the row `x`.

std::string Body(const std::string& x) { return x + ".body"; }

std::string TypeOf(const std::string& x, const char* path) { return "json_type(" + Body(x) + ", '" + path + "')"; }

std::string Extract(const std::string& x, const char* path) { return "json_extract(" + Body(x) + ", '" + path + "')"; }

std::string IsNumber(const std::string& x, const char* path) { return TypeOf(x, path) + " IN ('integer', 'real')"; }

// The record's time (seconds): its "eventAt" when that lies within 30 days
// before and a day after its arrival, else the arrival (a device clock far off).
std::string At(const std::string& x) {
    const std::string event = Extract(x, "$.eventAt") + " / 1000.0";
    return "(CASE WHEN " + IsNumber(x, "$.eventAt") + " AND " + event + " BETWEEN " + x +
           ".received_at - 2592000 AND " + x + ".received_at + 86400 THEN CAST(" + event + " AS INTEGER) ELSE " + x +
           ".received_at END)";
}

std::string Text(const std::string& x, const char* path, const std::string& otherwise) {
    return "(CASE WHEN " + TypeOf(x, path) + " = 'text' THEN " + Extract(x, path) + " ELSE " + otherwise + " END)";
}

std::string Chapter(const std::string& x) {
    return Text(x, "$.data.chapter", std::string("'") + RollupSchema::MAIN_LINE_FOLDER + "'");
}
std::string Level(const std::string& x) {
    return "(CASE WHEN " + IsNumber(x, "$.data.level") + " THEN CAST(" + Extract(x, "$.data.level") +
           " AS INTEGER) END)";
}
std::string Result(const std::string& x) { return Text(x, "$.data.result", "NULL"); }

// The filter for a player's remaining START_LEVEL or WIN records of one
// level, evaluated in order so a malformed body is never parsed.
std::string SameLevel(const char* result) {
    return "r.game_id = NEW.game_id AND r.player_id = NEW.player_id AND r.channel = 'level' AND r.valid <> 0 AND "
           "(CASE WHEN json_valid(r.body) THEN (" +
           Result("r") + " = '" + result + "' AND " + Level("r") + " = NEW.level AND " + Chapter("r") +
           " = NEW.chapter) ELSE 0 END)";
}

std::string BuildSqliteStep() {
    std::string s = R"sql(
CREATE TABLE rollup_days (game_id INTEGER NOT NULL, day INTEGER NOT NULL, active INTEGER NOT NULL DEFAULT 0,
  new_players INTEGER NOT NULL DEFAULT 0, sessions INTEGER NOT NULL DEFAULT 0,
  level_records INTEGER NOT NULL DEFAULT 0, ad_records INTEGER NOT NULL DEFAULT 0,
  weekly_delta INTEGER NOT NULL DEFAULT 0, monthly_delta INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (game_id, day));
CREATE TABLE rollup_players (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, first_day INTEGER NOT NULL,
  last_day INTEGER NOT NULL, last_start_chapter TEXT, last_start_level INTEGER, last_start_at INTEGER,
  last_start_id INTEGER, PRIMARY KEY (game_id, player_id));
CREATE INDEX rollup_players_stop ON rollup_players(game_id, last_start_chapter, last_start_level, last_day);
CREATE TABLE rollup_player_days (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, day INTEGER NOT NULL,
  records INTEGER NOT NULL, PRIMARY KEY (game_id, player_id, day));
CREATE TABLE rollup_player_sessions (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, day INTEGER NOT NULL,
  session_id TEXT NOT NULL, records INTEGER NOT NULL, PRIMARY KEY (game_id, player_id, day, session_id));
CREATE TABLE rollup_cohorts (game_id INTEGER NOT NULL, cohort_day INTEGER NOT NULL, offset_days INTEGER NOT NULL,
  players INTEGER NOT NULL, PRIMARY KEY (game_id, cohort_day, offset_days));
CREATE TABLE rollup_player_levels (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, chapter TEXT NOT NULL,
  level INTEGER NOT NULL, records INTEGER NOT NULL, starts INTEGER NOT NULL, replays INTEGER NOT NULL,
  wins INTEGER NOT NULL, first_passes INTEGER NOT NULL, hints INTEGER NOT NULL, skips INTEGER NOT NULL,
  first_start_at INTEGER, first_win_at INTEGER, PRIMARY KEY (game_id, player_id, chapter, level));
CREATE TABLE rollup_levels (game_id INTEGER NOT NULL, chapter TEXT NOT NULL, level INTEGER NOT NULL,
  started INTEGER NOT NULL DEFAULT 0, won INTEGER NOT NULL DEFAULT 0, passed_first_time INTEGER NOT NULL DEFAULT 0,
  replayed INTEGER NOT NULL DEFAULT 0, hints INTEGER NOT NULL DEFAULT 0, skips INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (game_id, chapter, level));
CREATE TABLE rollup_win_times (game_id INTEGER NOT NULL, chapter TEXT NOT NULL, level INTEGER NOT NULL,
  seconds INTEGER NOT NULL, players INTEGER NOT NULL, PRIMARY KEY (game_id, chapter, level, seconds));
CREATE TABLE rollup_level_days (game_id INTEGER NOT NULL, day INTEGER NOT NULL, chapter TEXT NOT NULL,
  level INTEGER NOT NULL, state TEXT NOT NULL, records INTEGER NOT NULL,
  PRIMARY KEY (game_id, day, chapter, level, state));
CREATE TABLE rollup_ads (game_id INTEGER NOT NULL, day INTEGER NOT NULL, format TEXT NOT NULL, state TEXT NOT NULL,
  placement TEXT NOT NULL, records INTEGER NOT NULL, revenue REAL NOT NULL,
  PRIMARY KEY (game_id, day, format, state, placement));

CREATE VIEW rollup_apply AS SELECT 0 AS game_id, 0 AS player_id, '' AS channel, 0 AS day, 0 AS at, '' AS session,
  '' AS chapter, 0 AS level, '' AS result, 0 AS hints, 0 AS skipped, '' AS format, '' AS state, '' AS placement,
  0.0 AS revenue, 0 AS record_id, 0 AS sign WHERE 0;
CREATE VIEW rollup_coverage AS SELECT 0 AS game_id, 0 AS day, 0 AS prev, 0 AS next, 0 AS sign WHERE 0;
)sql";

    s += "CREATE TRIGGER rollup_record_added AFTER INSERT ON event_records WHEN NEW.valid <> 0 AND "
         "json_valid(NEW.body) AND json_type(NEW.body) = 'object'\nBEGIN\n  INSERT INTO rollup_apply SELECT " +
         RollupSchema::SqliteApplyColumns("NEW", 1) + ";\nEND;\n";
    s += "CREATE TRIGGER rollup_record_removed AFTER DELETE ON event_records WHEN OLD.valid <> 0 AND "
         "json_valid(OLD.body) AND json_type(OLD.body) = 'object'\nBEGIN\n  INSERT INTO rollup_apply SELECT " +
         RollupSchema::SqliteApplyColumns("OLD", -1) + ";\nEND;\n";

    // One record in (sign 1) or out (sign -1).
    s += R"sql(
CREATE TRIGGER rollup_apply_record INSTEAD OF INSERT ON rollup_apply
BEGIN
  INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.day) ON CONFLICT DO NOTHING;
  UPDATE rollup_days SET level_records = level_records + (CASE WHEN NEW.channel = 'level' THEN NEW.sign ELSE 0 END),
    ad_records = ad_records + (CASE WHEN NEW.channel = 'ad' THEN NEW.sign ELSE 0 END)
    WHERE game_id = NEW.game_id AND day = NEW.day;

  INSERT INTO rollup_player_days (game_id, player_id, day, records) SELECT NEW.game_id, NEW.player_id, NEW.day, 1
    WHERE NEW.sign > 0 ON CONFLICT (game_id, player_id, day) DO UPDATE SET records = records + 1;
  UPDATE rollup_player_days SET records = records - 1
    WHERE NEW.sign < 0 AND game_id = NEW.game_id AND player_id = NEW.player_id AND day = NEW.day;
  DELETE FROM rollup_player_days
    WHERE NEW.sign < 0 AND game_id = NEW.game_id AND player_id = NEW.player_id AND day = NEW.day AND records <= 0;

  INSERT INTO rollup_player_sessions (game_id, player_id, day, session_id, records)
    SELECT NEW.game_id, NEW.player_id, NEW.day, NEW.session, 1 WHERE NEW.sign > 0 AND NEW.session IS NOT NULL
    ON CONFLICT (game_id, player_id, day, session_id) DO UPDATE SET records = records + 1;
  UPDATE rollup_player_sessions SET records = records - 1 WHERE NEW.sign < 0 AND game_id = NEW.game_id AND
    player_id = NEW.player_id AND day = NEW.day AND session_id = NEW.session;
  DELETE FROM rollup_player_sessions WHERE NEW.sign < 0 AND game_id = NEW.game_id AND player_id = NEW.player_id AND
    day = NEW.day AND session_id = NEW.session AND records <= 0;

  INSERT INTO rollup_level_days (game_id, day, chapter, level, state, records)
    SELECT NEW.game_id, NEW.day, NEW.chapter, NEW.level, NEW.result, NEW.sign
    WHERE NEW.channel = 'level' AND NEW.level IS NOT NULL AND NEW.result IS NOT NULL
    ON CONFLICT (game_id, day, chapter, level, state) DO UPDATE SET records = records + excluded.records;

  INSERT INTO rollup_player_levels (game_id, player_id, chapter, level, records, starts, replays, wins, first_passes,
      hints, skips, first_start_at, first_win_at)
    SELECT NEW.game_id, NEW.player_id, NEW.chapter, NEW.level, 1, NEW.result = 'START_LEVEL', NEW.result = 'REPLAY',
      NEW.result = 'WIN', NEW.result = 'PASS_FIRSTTIME', NEW.hints, NEW.skipped,
      CASE WHEN NEW.result = 'START_LEVEL' THEN NEW.at END, CASE WHEN NEW.result = 'WIN' THEN NEW.at END
    WHERE NEW.sign > 0 AND NEW.channel = 'level' AND NEW.level IS NOT NULL AND NEW.result IS NOT NULL
    ON CONFLICT (game_id, player_id, chapter, level) DO UPDATE SET records = records + 1,
      starts = starts + excluded.starts, replays = replays + excluded.replays, wins = wins + excluded.wins,
      first_passes = first_passes + excluded.first_passes, hints = hints + excluded.hints,
      skips = skips + excluded.skips,
      first_start_at = MIN(COALESCE(first_start_at, excluded.first_start_at),
                           COALESCE(excluded.first_start_at, first_start_at)),
      first_win_at = MIN(COALESCE(first_win_at, excluded.first_win_at), COALESCE(excluded.first_win_at, first_win_at));
)sql";
    s +=
        "  UPDATE rollup_player_levels SET records = records - 1, starts = starts - (NEW.result = 'START_LEVEL'),\n"
        "    replays = replays - (NEW.result = 'REPLAY'), wins = wins - (NEW.result = 'WIN'),\n"
        "    first_passes = first_passes - (NEW.result = 'PASS_FIRSTTIME'), hints = hints - NEW.hints,\n"
        "    skips = skips - NEW.skipped,\n"
        "    first_start_at = CASE WHEN NEW.result = 'START_LEVEL' AND first_start_at = NEW.at THEN (SELECT MIN(" +
        At("r") + ") FROM event_records r WHERE " + SameLevel("START_LEVEL") +
        ") ELSE first_start_at END,\n"
        "    first_win_at = CASE WHEN NEW.result = 'WIN' AND first_win_at = NEW.at THEN (SELECT MIN(" +
        At("r") + ") FROM event_records r WHERE " + SameLevel("WIN") +
        ") ELSE first_win_at END\n"
        "    WHERE NEW.sign < 0 AND NEW.channel = 'level' AND game_id = NEW.game_id AND player_id = NEW.player_id AND\n"
        "      chapter = NEW.chapter AND level = NEW.level;\n";
    s +=
        R"sql(  DELETE FROM rollup_player_levels WHERE NEW.sign < 0 AND NEW.channel = 'level' AND game_id = NEW.game_id AND
    player_id = NEW.player_id AND chapter = NEW.chapter AND level = NEW.level AND records <= 0;

  UPDATE rollup_players SET last_start_chapter = NEW.chapter, last_start_level = NEW.level, last_start_at = NEW.at,
      last_start_id = NEW.record_id
    WHERE NEW.sign > 0 AND NEW.channel = 'level' AND NEW.result = 'START_LEVEL' AND NEW.level IS NOT NULL AND
      game_id = NEW.game_id AND player_id = NEW.player_id AND (last_start_at IS NULL OR NEW.at > last_start_at OR
      (NEW.at = last_start_at AND NEW.record_id > last_start_id));
)sql";
    s += "  UPDATE rollup_players SET (last_start_chapter, last_start_level, last_start_at, last_start_id) =\n"
         "    (SELECT " +
         Chapter("r") + ", " + Level("r") + ", " + At("r") + ", r.id FROM event_records r WHERE " +
         "r.game_id = NEW.game_id AND r.player_id = NEW.player_id AND r.channel = 'level' AND r.valid <> 0 AND "
         "(CASE WHEN json_valid(r.body) THEN (" +
         Result("r") + " = 'START_LEVEL' AND " + Level("r") + " IS NOT NULL) ELSE 0 END) ORDER BY " + At("r") +
         " DESC, r.id DESC LIMIT 1)\n"
         "    WHERE NEW.sign < 0 AND NEW.channel = 'level' AND NEW.result = 'START_LEVEL' AND game_id = NEW.game_id\n"
         "      AND player_id = NEW.player_id AND last_start_id = NEW.record_id;\n";
    s += R"sql(
  INSERT INTO rollup_ads (game_id, day, format, state, placement, records, revenue)
    SELECT NEW.game_id, NEW.day, NEW.format, NEW.state, NEW.placement, NEW.sign, NEW.sign * NEW.revenue
    WHERE NEW.channel = 'ad' AND NEW.format IS NOT NULL AND NEW.state IS NOT NULL
    ON CONFLICT (game_id, day, format, state, placement) DO UPDATE SET records = records + excluded.records,
      revenue = revenue + excluded.revenue;
END;

CREATE TRIGGER rollup_session_added AFTER INSERT ON rollup_player_sessions
BEGIN
  INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.day) ON CONFLICT DO NOTHING;
  UPDATE rollup_days SET sessions = sessions + 1 WHERE game_id = NEW.game_id AND day = NEW.day;
END;
CREATE TRIGGER rollup_session_removed AFTER DELETE ON rollup_player_sessions
BEGIN
  UPDATE rollup_days SET sessions = sessions - 1 WHERE game_id = OLD.game_id AND day = OLD.day;
END;

CREATE TRIGGER rollup_player_day_added AFTER INSERT ON rollup_player_days
BEGIN
  INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.day) ON CONFLICT DO NOTHING;
  UPDATE rollup_days SET active = active + 1 WHERE game_id = NEW.game_id AND day = NEW.day;
  INSERT INTO rollup_cohorts (game_id, cohort_day, offset_days, players)
    SELECT p.game_id, p.first_day, NEW.day - p.first_day, 1 FROM rollup_players p
    WHERE p.game_id = NEW.game_id AND p.player_id = NEW.player_id AND NEW.day - p.first_day IN (1, 7, 30)
    ON CONFLICT (game_id, cohort_day, offset_days) DO UPDATE SET players = players + 1;
  INSERT INTO rollup_coverage (game_id, day, prev, next, sign) SELECT NEW.game_id, NEW.day,
    (SELECT MAX(day) FROM rollup_player_days WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND day < NEW.day),
    (SELECT MIN(day) FROM rollup_player_days WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND day > NEW.day),
    1;
  INSERT INTO rollup_players (game_id, player_id, first_day, last_day) VALUES (NEW.game_id, NEW.player_id, NEW.day, NEW.day)
    ON CONFLICT (game_id, player_id) DO UPDATE SET first_day = MIN(first_day, excluded.first_day),
      last_day = MAX(last_day, excluded.last_day);
END;
-- Before the row goes, so a statement removing several of a player's days
-- sees each one's neighbours as they stand at that moment.
CREATE TRIGGER rollup_player_day_removed BEFORE DELETE ON rollup_player_days
BEGIN
  UPDATE rollup_days SET active = active - 1 WHERE game_id = OLD.game_id AND day = OLD.day;
  UPDATE rollup_cohorts SET players = players - 1 WHERE game_id = OLD.game_id AND offset_days IN (1, 7, 30) AND
    offset_days = OLD.day - cohort_day AND
    cohort_day = (SELECT first_day FROM rollup_players WHERE game_id = OLD.game_id AND player_id = OLD.player_id);
  INSERT INTO rollup_coverage (game_id, day, prev, next, sign) SELECT OLD.game_id, OLD.day,
    (SELECT MAX(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND day < OLD.day),
    (SELECT MIN(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND day > OLD.day),
    -1;
  DELETE FROM rollup_players WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND NOT EXISTS
    (SELECT 1 FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND day <> OLD.day);
  UPDATE rollup_players SET
      first_day = (SELECT MIN(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id
                     AND day <> OLD.day),
      last_day = (SELECT MAX(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id
                    AND day <> OLD.day)
    WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND (first_day = OLD.day OR last_day = OLD.day);
END;

-- A player counts as weekly (monthly) active on the 7 (30) days from each day
-- they were active: the days one more active day newly covers, given the
-- player's active days before and after it, start (+1) and end (-1) there.
CREATE TRIGGER rollup_coverage_apply INSTEAD OF INSERT ON rollup_coverage
BEGIN
)sql";
    for (const auto& [width, column] : {std::pair<int, const char*>{7, "weekly_delta"}, {30, "monthly_delta"}}) {
        const std::string w = std::to_string(width);
        const std::string start = "MAX(NEW.day, COALESCE(NEW.prev + " + w + ", NEW.day))";
        const std::string end = "MIN(NEW.day + " + w + " - 1, COALESCE(NEW.next - 1, NEW.day + " + w + " - 1))";
        const std::string col = column;
        s += "  INSERT INTO rollup_days (game_id, day, " + col + ") SELECT NEW.game_id, " + start +
             ", NEW.sign WHERE " + start + " <= " + end + " ON CONFLICT (game_id, day) DO UPDATE SET " + col + " = " +
             col + " + excluded." + col + ";\n";
        s += "  INSERT INTO rollup_days (game_id, day, " + col + ") SELECT NEW.game_id, " + end +
             " + 1, -NEW.sign WHERE " + start + " <= " + end + " ON CONFLICT (game_id, day) DO UPDATE SET " + col +
             " = " + col + " + excluded." + col + ";\n";
    }
    s += R"sql(END;

CREATE TRIGGER rollup_player_added AFTER INSERT ON rollup_players
BEGIN
  INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.first_day) ON CONFLICT DO NOTHING;
  UPDATE rollup_days SET new_players = new_players + 1 WHERE game_id = NEW.game_id AND day = NEW.first_day;
  INSERT INTO rollup_cohorts (game_id, cohort_day, offset_days, players)
    SELECT NEW.game_id, NEW.first_day, d.day - NEW.first_day, 1 FROM rollup_player_days d
    WHERE d.game_id = NEW.game_id AND d.player_id = NEW.player_id AND d.day - NEW.first_day IN (1, 7, 30)
    ON CONFLICT (game_id, cohort_day, offset_days) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER rollup_player_moved AFTER UPDATE OF first_day ON rollup_players WHEN OLD.first_day <> NEW.first_day
BEGIN
  UPDATE rollup_days SET new_players = new_players - 1 WHERE game_id = OLD.game_id AND day = OLD.first_day;
  INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.first_day) ON CONFLICT DO NOTHING;
  UPDATE rollup_days SET new_players = new_players + 1 WHERE game_id = NEW.game_id AND day = NEW.first_day;
  UPDATE rollup_cohorts SET players = players - 1 WHERE game_id = OLD.game_id AND cohort_day = OLD.first_day AND
    offset_days IN (SELECT d.day - OLD.first_day FROM rollup_player_days d WHERE d.game_id = OLD.game_id AND
      d.player_id = OLD.player_id AND d.day - OLD.first_day IN (1, 7, 30));
  INSERT INTO rollup_cohorts (game_id, cohort_day, offset_days, players)
    SELECT NEW.game_id, NEW.first_day, d.day - NEW.first_day, 1 FROM rollup_player_days d
    WHERE d.game_id = NEW.game_id AND d.player_id = NEW.player_id AND d.day - NEW.first_day IN (1, 7, 30)
    ON CONFLICT (game_id, cohort_day, offset_days) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER rollup_player_removed AFTER DELETE ON rollup_players
BEGIN
  UPDATE rollup_days SET new_players = new_players - 1 WHERE game_id = OLD.game_id AND day = OLD.first_day;
  UPDATE rollup_cohorts SET players = players - 1 WHERE game_id = OLD.game_id AND cohort_day = OLD.first_day AND
    offset_days IN (SELECT d.day - OLD.first_day FROM rollup_player_days d WHERE d.game_id = OLD.game_id AND
      d.player_id = OLD.player_id AND d.day - OLD.first_day IN (1, 7, 30));
END;

CREATE TRIGGER rollup_player_level_added AFTER INSERT ON rollup_player_levels
BEGIN
  INSERT INTO rollup_levels (game_id, chapter, level, started, won, passed_first_time, replayed, hints, skips)
    VALUES (NEW.game_id, NEW.chapter, NEW.level, NEW.starts + NEW.replays > 0, NEW.wins > 0, NEW.first_passes > 0,
      NEW.replays > 0, NEW.hints, NEW.skips)
    ON CONFLICT (game_id, chapter, level) DO UPDATE SET started = started + excluded.started, won = won + excluded.won,
      passed_first_time = passed_first_time + excluded.passed_first_time, replayed = replayed + excluded.replayed,
      hints = hints + excluded.hints, skips = skips + excluded.skips;
  INSERT INTO rollup_win_times (game_id, chapter, level, seconds, players)
    SELECT NEW.game_id, NEW.chapter, NEW.level, NEW.first_win_at - NEW.first_start_at, 1
    WHERE NEW.first_win_at >= NEW.first_start_at
    ON CONFLICT (game_id, chapter, level, seconds) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER rollup_player_level_changed AFTER UPDATE ON rollup_player_levels
  WHEN (OLD.starts + OLD.replays > 0) <> (NEW.starts + NEW.replays > 0) OR (OLD.wins > 0) <> (NEW.wins > 0) OR
    (OLD.first_passes > 0) <> (NEW.first_passes > 0) OR (OLD.replays > 0) <> (NEW.replays > 0) OR
    OLD.hints <> NEW.hints OR OLD.skips <> NEW.skips
BEGIN
  UPDATE rollup_levels SET started = started + (NEW.starts + NEW.replays > 0) - (OLD.starts + OLD.replays > 0),
      won = won + (NEW.wins > 0) - (OLD.wins > 0),
      passed_first_time = passed_first_time + (NEW.first_passes > 0) - (OLD.first_passes > 0),
      replayed = replayed + (NEW.replays > 0) - (OLD.replays > 0), hints = hints + NEW.hints - OLD.hints,
      skips = skips + NEW.skips - OLD.skips
    WHERE game_id = NEW.game_id AND chapter = NEW.chapter AND level = NEW.level;
END;
CREATE TRIGGER rollup_player_level_timed AFTER UPDATE ON rollup_player_levels
  WHEN OLD.first_start_at IS NOT NEW.first_start_at OR OLD.first_win_at IS NOT NEW.first_win_at
BEGIN
  UPDATE rollup_win_times SET players = players - 1 WHERE OLD.first_win_at >= OLD.first_start_at AND
    game_id = OLD.game_id AND chapter = OLD.chapter AND level = OLD.level AND seconds = OLD.first_win_at - OLD.first_start_at;
  DELETE FROM rollup_win_times WHERE game_id = OLD.game_id AND chapter = OLD.chapter AND level = OLD.level AND
    seconds = OLD.first_win_at - OLD.first_start_at AND players <= 0;
  INSERT INTO rollup_win_times (game_id, chapter, level, seconds, players)
    SELECT NEW.game_id, NEW.chapter, NEW.level, NEW.first_win_at - NEW.first_start_at, 1
    WHERE NEW.first_win_at >= NEW.first_start_at
    ON CONFLICT (game_id, chapter, level, seconds) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER rollup_player_level_removed AFTER DELETE ON rollup_player_levels
BEGIN
  UPDATE rollup_levels SET started = started - (OLD.starts + OLD.replays > 0), won = won - (OLD.wins > 0),
      passed_first_time = passed_first_time - (OLD.first_passes > 0), replayed = replayed - (OLD.replays > 0),
      hints = hints - OLD.hints, skips = skips - OLD.skips
    WHERE game_id = OLD.game_id AND chapter = OLD.chapter AND level = OLD.level;
  UPDATE rollup_win_times SET players = players - 1 WHERE OLD.first_win_at >= OLD.first_start_at AND
    game_id = OLD.game_id AND chapter = OLD.chapter AND level = OLD.level AND seconds = OLD.first_win_at - OLD.first_start_at;
  DELETE FROM rollup_win_times WHERE game_id = OLD.game_id AND chapter = OLD.chapter AND level = OLD.level AND
    seconds = OLD.first_win_at - OLD.first_start_at AND players <= 0;
END;
)sql";
    return s;
}

// PostgreSQL: the same tables; a record is read once into variables, and the
// derived tables' triggers move the counters the way SQLite's do.
const char* const POSTGRES_STEP = R"SQL(
CREATE TABLE rollup_days (game_id BIGINT NOT NULL, day BIGINT NOT NULL, active BIGINT NOT NULL DEFAULT 0,
  new_players BIGINT NOT NULL DEFAULT 0, sessions BIGINT NOT NULL DEFAULT 0,
  level_records BIGINT NOT NULL DEFAULT 0, ad_records BIGINT NOT NULL DEFAULT 0,
  weekly_delta BIGINT NOT NULL DEFAULT 0, monthly_delta BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (game_id, day));
CREATE TABLE rollup_players (game_id BIGINT NOT NULL, player_id BIGINT NOT NULL, first_day BIGINT NOT NULL,
  last_day BIGINT NOT NULL, last_start_chapter TEXT, last_start_level BIGINT, last_start_at BIGINT,
  last_start_id BIGINT, PRIMARY KEY (game_id, player_id));
CREATE INDEX rollup_players_stop ON rollup_players (game_id, last_start_chapter, last_start_level, last_day);
CREATE TABLE rollup_player_days (game_id BIGINT NOT NULL, player_id BIGINT NOT NULL, day BIGINT NOT NULL,
  records BIGINT NOT NULL, PRIMARY KEY (game_id, player_id, day));
CREATE TABLE rollup_player_sessions (game_id BIGINT NOT NULL, player_id BIGINT NOT NULL, day BIGINT NOT NULL,
  session_id TEXT NOT NULL, records BIGINT NOT NULL, PRIMARY KEY (game_id, player_id, day, session_id));
CREATE TABLE rollup_cohorts (game_id BIGINT NOT NULL, cohort_day BIGINT NOT NULL, offset_days BIGINT NOT NULL,
  players BIGINT NOT NULL, PRIMARY KEY (game_id, cohort_day, offset_days));
CREATE TABLE rollup_player_levels (game_id BIGINT NOT NULL, player_id BIGINT NOT NULL, chapter TEXT NOT NULL,
  level BIGINT NOT NULL, records BIGINT NOT NULL, starts BIGINT NOT NULL, replays BIGINT NOT NULL,
  wins BIGINT NOT NULL, first_passes BIGINT NOT NULL, hints BIGINT NOT NULL, skips BIGINT NOT NULL,
  first_start_at BIGINT, first_win_at BIGINT, PRIMARY KEY (game_id, player_id, chapter, level));
CREATE TABLE rollup_levels (game_id BIGINT NOT NULL, chapter TEXT NOT NULL, level BIGINT NOT NULL,
  started BIGINT NOT NULL DEFAULT 0, won BIGINT NOT NULL DEFAULT 0, passed_first_time BIGINT NOT NULL DEFAULT 0,
  replayed BIGINT NOT NULL DEFAULT 0, hints BIGINT NOT NULL DEFAULT 0, skips BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (game_id, chapter, level));
CREATE TABLE rollup_win_times (game_id BIGINT NOT NULL, chapter TEXT NOT NULL, level BIGINT NOT NULL,
  seconds BIGINT NOT NULL, players BIGINT NOT NULL, PRIMARY KEY (game_id, chapter, level, seconds));
CREATE TABLE rollup_level_days (game_id BIGINT NOT NULL, day BIGINT NOT NULL, chapter TEXT NOT NULL,
  level BIGINT NOT NULL, state TEXT NOT NULL, records BIGINT NOT NULL, PRIMARY KEY (game_id, day, chapter, level, state));
CREATE TABLE rollup_ads (game_id BIGINT NOT NULL, day BIGINT NOT NULL, format TEXT NOT NULL, state TEXT NOT NULL,
  placement TEXT NOT NULL, records BIGINT NOT NULL, revenue DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (game_id, day, format, state, placement));

-- A body that is not JSON (or not an object) reads as nothing: never a failed insert.
CREATE FUNCTION rollup_body(body TEXT) RETURNS jsonb LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE b jsonb;
BEGIN
  b := body::jsonb;
  IF jsonb_typeof(b) <> 'object' THEN RETURN NULL; END IF;
  RETURN b;
EXCEPTION WHEN others THEN
  RETURN NULL;
END;
$$;
-- The record's time (seconds): its "eventAt" when within 30 days before and a
-- day after its arrival, else the arrival.
CREATE FUNCTION rollup_at(b jsonb, received BIGINT) RETURNS BIGINT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN jsonb_typeof(b->'eventAt') = 'number' AND (b->>'eventAt')::double precision / 1000.0
                BETWEEN received - 2592000 AND received + 86400
              THEN floor((b->>'eventAt')::double precision / 1000.0)::bigint ELSE received END
$$;
CREATE FUNCTION rollup_chapter(b jsonb) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN jsonb_typeof(b->'data'->'chapter') = 'string' THEN b->'data'->>'chapter' ELSE 'levels' END
$$;
CREATE FUNCTION rollup_level(b jsonb) RETURNS BIGINT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN jsonb_typeof(b->'data'->'level') = 'number' AND abs((b->'data'->>'level')::numeric) < 1e15
    THEN trunc((b->'data'->>'level')::numeric)::bigint END
$$;
CREATE FUNCTION rollup_result(b jsonb) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN jsonb_typeof(b->'data'->'result') = 'string' THEN b->'data'->>'result' END
$$;

-- One record in (sign 1) or out (sign -1), all of it or nothing.
CREATE FUNCTION rollup_apply(r event_records, sign INTEGER) RETURNS VOID LANGUAGE plpgsql AS $$
DECLARE
  b jsonb;
  at_ BIGINT;
  d BIGINT;
  session_ TEXT;
  chapter_ TEXT;
  level_ BIGINT;
  result_ TEXT;
  hints_ BIGINT := 0;
  skipped_ BIGINT := 0;
  format_ TEXT;
  state_ TEXT;
  placement_ TEXT := '';
  revenue_ DOUBLE PRECISION := 0;
BEGIN
  b := r.body::jsonb;
  IF jsonb_typeof(b) <> 'object' THEN RETURN; END IF;
  at_ := rollup_at(b, r.received_at);
  d := floor(at_ / 86400.0)::bigint;
  IF jsonb_typeof(b->'sessionId') IN ('number', 'string') THEN session_ := b->>'sessionId'; END IF;

  INSERT INTO rollup_days (game_id, day) VALUES (r.game_id, d) ON CONFLICT DO NOTHING;
  UPDATE rollup_days SET level_records = level_records + (CASE WHEN r.channel = 'level' THEN sign ELSE 0 END),
    ad_records = ad_records + (CASE WHEN r.channel = 'ad' THEN sign ELSE 0 END)
    WHERE game_id = r.game_id AND day = d;

  IF sign > 0 THEN
    INSERT INTO rollup_player_days AS t (game_id, player_id, day, records) VALUES (r.game_id, r.player_id, d, 1)
      ON CONFLICT (game_id, player_id, day) DO UPDATE SET records = t.records + 1;
    IF session_ IS NOT NULL THEN
      INSERT INTO rollup_player_sessions AS t (game_id, player_id, day, session_id, records)
        VALUES (r.game_id, r.player_id, d, session_, 1)
        ON CONFLICT (game_id, player_id, day, session_id) DO UPDATE SET records = t.records + 1;
    END IF;
  ELSE
    UPDATE rollup_player_days SET records = records - 1 WHERE game_id = r.game_id AND player_id = r.player_id AND day = d;
    DELETE FROM rollup_player_days WHERE game_id = r.game_id AND player_id = r.player_id AND day = d AND records <= 0;
    UPDATE rollup_player_sessions SET records = records - 1
      WHERE game_id = r.game_id AND player_id = r.player_id AND day = d AND session_id = session_;
    DELETE FROM rollup_player_sessions
      WHERE game_id = r.game_id AND player_id = r.player_id AND day = d AND session_id = session_ AND records <= 0;
  END IF;

  IF r.channel = 'level' THEN
    chapter_ := rollup_chapter(b);
    level_ := rollup_level(b);
    result_ := rollup_result(b);
    IF level_ IS NULL OR result_ IS NULL THEN RETURN; END IF;
    IF jsonb_typeof(b->'data'->'hints') = 'number' AND (b->'data'->>'hints')::numeric > 0 AND
        (b->'data'->>'hints')::numeric < 1e15 THEN
      hints_ := trunc((b->'data'->>'hints')::numeric)::bigint;
    END IF;
    IF result_ = 'LOSE' AND jsonb_typeof(b->'data'->'skipped') = 'boolean' AND (b->'data'->>'skipped')::boolean THEN
      skipped_ := 1;
    END IF;
    INSERT INTO rollup_level_days AS t (game_id, day, chapter, level, state, records)
      VALUES (r.game_id, d, chapter_, level_, result_, sign)
      ON CONFLICT (game_id, day, chapter, level, state) DO UPDATE SET records = t.records + excluded.records;
    IF sign > 0 THEN
      INSERT INTO rollup_player_levels AS t (game_id, player_id, chapter, level, records, starts, replays, wins,
          first_passes, hints, skips, first_start_at, first_win_at)
        VALUES (r.game_id, r.player_id, chapter_, level_, 1, (result_ = 'START_LEVEL')::int, (result_ = 'REPLAY')::int,
          (result_ = 'WIN')::int, (result_ = 'PASS_FIRSTTIME')::int, hints_, skipped_,
          CASE WHEN result_ = 'START_LEVEL' THEN at_ END, CASE WHEN result_ = 'WIN' THEN at_ END)
        ON CONFLICT (game_id, player_id, chapter, level) DO UPDATE SET records = t.records + 1,
          starts = t.starts + excluded.starts, replays = t.replays + excluded.replays, wins = t.wins + excluded.wins,
          first_passes = t.first_passes + excluded.first_passes, hints = t.hints + excluded.hints,
          skips = t.skips + excluded.skips,
          first_start_at = LEAST(t.first_start_at, excluded.first_start_at),
          first_win_at = LEAST(t.first_win_at, excluded.first_win_at);
      IF result_ = 'START_LEVEL' THEN
        UPDATE rollup_players SET last_start_chapter = chapter_, last_start_level = level_, last_start_at = at_,
            last_start_id = r.id
          WHERE game_id = r.game_id AND player_id = r.player_id AND (last_start_at IS NULL OR at_ > last_start_at OR
            (at_ = last_start_at AND r.id > last_start_id));
      END IF;
    ELSE
      UPDATE rollup_player_levels t SET records = t.records - 1, starts = t.starts - (result_ = 'START_LEVEL')::int,
          replays = t.replays - (result_ = 'REPLAY')::int, wins = t.wins - (result_ = 'WIN')::int,
          first_passes = t.first_passes - (result_ = 'PASS_FIRSTTIME')::int, hints = t.hints - hints_,
          skips = t.skips - skipped_,
          first_start_at = CASE WHEN result_ = 'START_LEVEL' AND t.first_start_at = at_ THEN
            (SELECT MIN(rollup_at(rb.j, o.received_at)) FROM event_records o, LATERAL rollup_body(o.body) AS rb(j)
              WHERE o.game_id = r.game_id AND o.player_id = r.player_id AND o.channel = 'level' AND o.valid AND
                rollup_result(rb.j) = 'START_LEVEL' AND rollup_level(rb.j) = level_ AND rollup_chapter(rb.j) = chapter_)
            ELSE t.first_start_at END,
          first_win_at = CASE WHEN result_ = 'WIN' AND t.first_win_at = at_ THEN
            (SELECT MIN(rollup_at(rb.j, o.received_at)) FROM event_records o, LATERAL rollup_body(o.body) AS rb(j)
              WHERE o.game_id = r.game_id AND o.player_id = r.player_id AND o.channel = 'level' AND o.valid AND
                rollup_result(rb.j) = 'WIN' AND rollup_level(rb.j) = level_ AND rollup_chapter(rb.j) = chapter_)
            ELSE t.first_win_at END
        WHERE t.game_id = r.game_id AND t.player_id = r.player_id AND t.chapter = chapter_ AND t.level = level_;
      DELETE FROM rollup_player_levels WHERE game_id = r.game_id AND player_id = r.player_id AND chapter = chapter_ AND
        level = level_ AND records <= 0;
      IF result_ = 'START_LEVEL' THEN
        UPDATE rollup_players p SET (last_start_chapter, last_start_level, last_start_at, last_start_id) =
          (SELECT rollup_chapter(rb.j), rollup_level(rb.j), rollup_at(rb.j, o.received_at), o.id
             FROM event_records o, LATERAL rollup_body(o.body) AS rb(j)
             WHERE o.game_id = r.game_id AND o.player_id = r.player_id AND o.channel = 'level' AND o.valid AND
               rollup_result(rb.j) = 'START_LEVEL' AND rollup_level(rb.j) IS NOT NULL
             ORDER BY rollup_at(rb.j, o.received_at) DESC, o.id DESC LIMIT 1)
          WHERE p.game_id = r.game_id AND p.player_id = r.player_id AND p.last_start_id = r.id;
      END IF;
    END IF;
  ELSIF r.channel = 'ad' THEN
    IF jsonb_typeof(b->'adType') IS DISTINCT FROM 'string' OR jsonb_typeof(b->'state') IS DISTINCT FROM 'string' THEN
      RETURN;
    END IF;
    format_ := b->>'adType';
    state_ := b->>'state';
    IF jsonb_typeof(b->'placement') = 'string' THEN placement_ := b->>'placement'; END IF;
    IF jsonb_typeof(b->'revenue') = 'number' AND abs((b->>'revenue')::numeric) < 1e300 THEN revenue_ := (b->>'revenue')::double precision; END IF;
    INSERT INTO rollup_ads AS t (game_id, day, format, state, placement, records, revenue)
      VALUES (r.game_id, d, format_, state_, placement_, sign, sign * revenue_)
      ON CONFLICT (game_id, day, format, state, placement) DO UPDATE SET records = t.records + excluded.records,
        revenue = t.revenue + excluded.revenue;
  END IF;
EXCEPTION
  -- A body that is not JSON is not counted; anything else the roll-ups
  -- cannot take must still never refuse the record itself.
  WHEN invalid_text_representation OR untranslatable_character OR character_not_in_repertoire THEN
    RETURN;
  WHEN others THEN
    RAISE WARNING 'roll-ups skipped event record %: %', r.id, SQLERRM;
    RETURN;
END;
$$;

CREATE FUNCTION rollup_record_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.valid THEN PERFORM rollup_apply(NEW, 1); END IF;
  RETURN NULL;
END;
$$;
CREATE FUNCTION rollup_record_removed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF OLD.valid THEN PERFORM rollup_apply(OLD, -1); END IF;
  RETURN NULL;
END;
$$;
CREATE TRIGGER rollup_record_added AFTER INSERT ON event_records FOR EACH ROW EXECUTE FUNCTION rollup_record_added();
CREATE TRIGGER rollup_record_removed AFTER DELETE ON event_records FOR EACH ROW EXECUTE FUNCTION rollup_record_removed();

CREATE FUNCTION rollup_session_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.day) ON CONFLICT DO NOTHING;
    UPDATE rollup_days SET sessions = sessions + 1 WHERE game_id = NEW.game_id AND day = NEW.day;
  ELSE
    UPDATE rollup_days SET sessions = sessions - 1 WHERE game_id = OLD.game_id AND day = OLD.day;
  END IF;
  RETURN NULL;
END;
$$;
CREATE TRIGGER rollup_session_changed AFTER INSERT OR DELETE ON rollup_player_sessions
  FOR EACH ROW EXECUTE FUNCTION rollup_session_changed();

-- A player counts as weekly (monthly) active on the 7 (30) days from each day
-- they were active: the days one more active day newly covers, given the
-- player's active days before and after it, start (+1) and end (-1) there.
CREATE FUNCTION rollup_cover(g BIGINT, d BIGINT, prev_day BIGINT, next_day BIGINT, sign INTEGER) RETURNS VOID
LANGUAGE plpgsql AS $$
DECLARE s BIGINT; e BIGINT;
BEGIN
  s := GREATEST(d, COALESCE(prev_day + 7, d));
  e := LEAST(d + 6, COALESCE(next_day - 1, d + 6));
  IF s <= e THEN
    INSERT INTO rollup_days AS t (game_id, day, weekly_delta) VALUES (g, s, sign), (g, e + 1, -sign)
      ON CONFLICT (game_id, day) DO UPDATE SET weekly_delta = t.weekly_delta + excluded.weekly_delta;
  END IF;
  s := GREATEST(d, COALESCE(prev_day + 30, d));
  e := LEAST(d + 29, COALESCE(next_day - 1, d + 29));
  IF s <= e THEN
    INSERT INTO rollup_days AS t (game_id, day, monthly_delta) VALUES (g, s, sign), (g, e + 1, -sign)
      ON CONFLICT (game_id, day) DO UPDATE SET monthly_delta = t.monthly_delta + excluded.monthly_delta;
  END IF;
END;
$$;

CREATE FUNCTION rollup_player_day_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.day) ON CONFLICT DO NOTHING;
  UPDATE rollup_days SET active = active + 1 WHERE game_id = NEW.game_id AND day = NEW.day;
  INSERT INTO rollup_cohorts AS t (game_id, cohort_day, offset_days, players)
    SELECT p.game_id, p.first_day, NEW.day - p.first_day, 1 FROM rollup_players p
    WHERE p.game_id = NEW.game_id AND p.player_id = NEW.player_id AND NEW.day - p.first_day IN (1, 7, 30)
    ON CONFLICT (game_id, cohort_day, offset_days) DO UPDATE SET players = t.players + 1;
  PERFORM rollup_cover(NEW.game_id, NEW.day,
    (SELECT MAX(day) FROM rollup_player_days WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND day < NEW.day),
    (SELECT MIN(day) FROM rollup_player_days WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND day > NEW.day),
    1);
  INSERT INTO rollup_players AS t (game_id, player_id, first_day, last_day)
    VALUES (NEW.game_id, NEW.player_id, NEW.day, NEW.day)
    ON CONFLICT (game_id, player_id) DO UPDATE SET first_day = LEAST(t.first_day, excluded.first_day),
      last_day = GREATEST(t.last_day, excluded.last_day)
    WHERE t.first_day > excluded.first_day OR t.last_day < excluded.last_day;
  RETURN NULL;
END;
$$;
-- Before the row goes, so a statement removing several of a player's days
-- sees each one's neighbours as they stand at that moment.
CREATE FUNCTION rollup_player_day_removed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE rollup_days SET active = active - 1 WHERE game_id = OLD.game_id AND day = OLD.day;
  UPDATE rollup_cohorts SET players = players - 1 WHERE game_id = OLD.game_id AND offset_days IN (1, 7, 30) AND
    offset_days = OLD.day - cohort_day AND
    cohort_day = (SELECT first_day FROM rollup_players WHERE game_id = OLD.game_id AND player_id = OLD.player_id);
  PERFORM rollup_cover(OLD.game_id, OLD.day,
    (SELECT MAX(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND day < OLD.day),
    (SELECT MIN(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND day > OLD.day),
    -1);
  DELETE FROM rollup_players WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND NOT EXISTS
    (SELECT 1 FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND day <> OLD.day);
  UPDATE rollup_players SET
      first_day = (SELECT MIN(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id
                     AND day <> OLD.day),
      last_day = (SELECT MAX(day) FROM rollup_player_days WHERE game_id = OLD.game_id AND player_id = OLD.player_id
                    AND day <> OLD.day)
    WHERE game_id = OLD.game_id AND player_id = OLD.player_id AND (first_day = OLD.day OR last_day = OLD.day);
  RETURN OLD;
END;
$$;
CREATE TRIGGER rollup_player_day_added AFTER INSERT ON rollup_player_days
  FOR EACH ROW EXECUTE FUNCTION rollup_player_day_added();
CREATE TRIGGER rollup_player_day_removed BEFORE DELETE ON rollup_player_days
  FOR EACH ROW EXECUTE FUNCTION rollup_player_day_removed();

-- The cohort rows of a player's first day, from the active days they have now.
CREATE FUNCTION rollup_cohort_share(g BIGINT, p BIGINT, first_day_ BIGINT, sign INTEGER) RETURNS VOID LANGUAGE sql AS $$
  INSERT INTO rollup_cohorts AS t (game_id, cohort_day, offset_days, players)
    SELECT g, first_day_, d.day - first_day_, sign FROM rollup_player_days d
    WHERE d.game_id = g AND d.player_id = p AND d.day - first_day_ IN (1, 7, 30)
    ON CONFLICT (game_id, cohort_day, offset_days) DO UPDATE SET players = t.players + excluded.players;
$$;
CREATE FUNCTION rollup_player_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    UPDATE rollup_days SET new_players = new_players - 1 WHERE game_id = OLD.game_id AND day = OLD.first_day;
    PERFORM rollup_cohort_share(OLD.game_id, OLD.player_id, OLD.first_day, -1);
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    INSERT INTO rollup_days (game_id, day) VALUES (NEW.game_id, NEW.first_day) ON CONFLICT DO NOTHING;
    UPDATE rollup_days SET new_players = new_players + 1 WHERE game_id = NEW.game_id AND day = NEW.first_day;
    PERFORM rollup_cohort_share(NEW.game_id, NEW.player_id, NEW.first_day, 1);
  END IF;
  RETURN NULL;
END;
$$;
CREATE TRIGGER rollup_player_added AFTER INSERT OR DELETE ON rollup_players
  FOR EACH ROW EXECUTE FUNCTION rollup_player_changed();
CREATE TRIGGER rollup_player_moved AFTER UPDATE OF first_day ON rollup_players
  FOR EACH ROW WHEN (OLD.first_day <> NEW.first_day) EXECUTE FUNCTION rollup_player_changed();

CREATE FUNCTION rollup_player_level_changed() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  o rollup_player_levels;
  n rollup_player_levels;
BEGIN
  IF TG_OP <> 'INSERT' THEN o := OLD; END IF;
  IF TG_OP <> 'DELETE' THEN n := NEW; END IF;
  IF TG_OP = 'UPDATE' AND (o.starts + o.replays > 0) = (n.starts + n.replays > 0) AND (o.wins > 0) = (n.wins > 0) AND
      (o.first_passes > 0) = (n.first_passes > 0) AND (o.replays > 0) = (n.replays > 0) AND o.hints = n.hints AND
      o.skips = n.skips AND o.first_start_at IS NOT DISTINCT FROM n.first_start_at AND
      o.first_win_at IS NOT DISTINCT FROM n.first_win_at THEN
    RETURN NULL;
  END IF;
  IF n.game_id IS NOT NULL THEN
    INSERT INTO rollup_levels (game_id, chapter, level) VALUES (n.game_id, n.chapter, n.level) ON CONFLICT DO NOTHING;
  END IF;
  UPDATE rollup_levels SET
      started = started + COALESCE((n.starts + n.replays > 0)::int, 0) - COALESCE((o.starts + o.replays > 0)::int, 0),
      won = won + COALESCE((n.wins > 0)::int, 0) - COALESCE((o.wins > 0)::int, 0),
      passed_first_time = passed_first_time + COALESCE((n.first_passes > 0)::int, 0)
        - COALESCE((o.first_passes > 0)::int, 0),
      replayed = replayed + COALESCE((n.replays > 0)::int, 0) - COALESCE((o.replays > 0)::int, 0),
      hints = hints + COALESCE(n.hints, 0) - COALESCE(o.hints, 0),
      skips = skips + COALESCE(n.skips, 0) - COALESCE(o.skips, 0)
    WHERE game_id = COALESCE(n.game_id, o.game_id) AND chapter = COALESCE(n.chapter, o.chapter)
      AND level = COALESCE(n.level, o.level);
  IF o.first_win_at >= o.first_start_at AND (n.game_id IS NULL OR n.first_start_at IS DISTINCT FROM o.first_start_at
      OR n.first_win_at IS DISTINCT FROM o.first_win_at) THEN
    UPDATE rollup_win_times SET players = players - 1 WHERE game_id = o.game_id AND chapter = o.chapter AND
      level = o.level AND seconds = o.first_win_at - o.first_start_at;
    DELETE FROM rollup_win_times WHERE game_id = o.game_id AND chapter = o.chapter AND level = o.level AND
      seconds = o.first_win_at - o.first_start_at AND players <= 0;
  END IF;
  IF n.first_win_at >= n.first_start_at AND (o.game_id IS NULL OR n.first_start_at IS DISTINCT FROM o.first_start_at
      OR n.first_win_at IS DISTINCT FROM o.first_win_at) THEN
    INSERT INTO rollup_win_times AS t (game_id, chapter, level, seconds, players)
      VALUES (n.game_id, n.chapter, n.level, n.first_win_at - n.first_start_at, 1)
      ON CONFLICT (game_id, chapter, level, seconds) DO UPDATE SET players = t.players + 1;
  END IF;
  RETURN NULL;
END;
$$;
CREATE TRIGGER rollup_player_level_changed AFTER INSERT OR UPDATE OR DELETE ON rollup_player_levels
  FOR EACH ROW EXECUTE FUNCTION rollup_player_level_changed();
)SQL";

}  // namespace

std::string RollupSchema::SqliteApplyColumns(const std::string& x, int sign) {
    const std::string at = At(x);
    const std::string hints = "(CASE WHEN " + IsNumber(x, "$.data.hints") + " AND " + Extract(x, "$.data.hints") +
                              " > 0 THEN CAST(" + Extract(x, "$.data.hints") + " AS INTEGER) ELSE 0 END)";
    const std::string skipped =
        "(CASE WHEN " + Result(x) + " = 'LOSE' AND " + TypeOf(x, "$.data.skipped") + " = 'true' THEN 1 ELSE 0 END)";
    const std::string session = "(CASE WHEN " + TypeOf(x, "$.sessionId") +
                                " IN ('integer', 'real', 'text') THEN CAST(" + Extract(x, "$.sessionId") +
                                " AS TEXT) END)";
    const std::string revenue =
        "(CASE WHEN " + IsNumber(x, "$.revenue") + " THEN " + Extract(x, "$.revenue") + " * 1.0 ELSE 0.0 END)";
    return x + ".game_id, " + x + ".player_id, " + x + ".channel, " + at + " / 86400, " + at + ", " + session + ", " +
           Chapter(x) + ", " + Level(x) + ", " + Result(x) + ", " + hints + ", " + skipped + ", " +
           Text(x, "$.adType", "NULL") + ", " + Text(x, "$.state", "NULL") + ", " + Text(x, "$.placement", "''") +
           ", " + revenue + ", " + x + ".id, " + std::to_string(sign);
}

const char* RollupSchema::SqliteStep() {
    static const std::string STEP = BuildSqliteStep();
    return STEP.c_str();
}

const char* RollupSchema::PostgresStep() { return POSTGRES_STEP; }

}  // namespace GameServer
