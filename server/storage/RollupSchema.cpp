/*
 * Builds the SQL that keeps play statistics current inside the database as event records come and
 * go. In SQLite a record passes through two views that act as function calls: rollup_raw receives
 * the parsed members, rollup_apply the typed ones, and triggers there change the per-player
 * tables, whose own triggers move the counters. In PostgreSQL one function takes a statement's
 * records together, subtracts the touched players' old share, changes their rows and adds the new
 * share. A sign of 1 or -1 carries the direction. The pause steps replace what the main steps
 * created, so they run after them.
 */
#include "server/storage/RollupSchema.h"

namespace GameServer {
namespace {

// --- SQLite: what one record says, as expressions over the row `x`.

std::string Extract(const std::string& x, const char* path) { return "json_extract(" + x + ".body, '" + path + "')"; }

// A member's value as SQLite reads it: typed by what json_extract gives
// (a JSON true reads as 1); each member is parsed out once per record.
std::string NumberOr(const std::string& value, const std::string& otherwise) {
    // A missing member is NULL, whose typeof is 'null', so it takes the other value. The value's
    // text is pasted in twice, which is why the insert path hands over columns of rollup_raw here
    // instead of json_extract calls: those would parse the body a second time.
    return "(CASE WHEN typeof(" + value + ") IN ('integer', 'real') THEN " + value + " ELSE " + otherwise + " END)";
}
// Gives `otherwise` for numbers and for NULL alike, and keeps an empty text as it is. `otherwise`
// is pasted in as SQL, so a text constant has to bring its own quotes, as '' does for a missing
// placement, while NULL goes in bare.
std::string TextOr(const std::string& value, const std::string& otherwise) {
    return "(CASE WHEN typeof(" + value + ") = 'text' THEN " + value + " ELSE " + otherwise + " END)";
}

// The record's time (seconds): its "eventAt" when that lies within 30 days
// before and a day after its arrival, else the arrival (a device clock far off).
std::string TimeOf(const std::string& eventAt, const std::string& receivedAt) {
    // The division by 1000.0 turns milliseconds into seconds and forces real arithmetic, so the
    // window is checked before a fraction is lost.
    const std::string seconds = eventAt + " / 1000.0";
    // Both ends of the window count as inside; 2592000 is 30 times 86400. With an arrival at
    // 1700000000, an event time of 1699999000500 ms gives 1699999000.5, which lies inside, and the
    // cast cuts it to 1699999000. An event time of 0 lies far before the window and gives
    // 1700000000. The type test also sends a missing or textual time to the arrival, so a record
    // needs no eventAt to be counted.
    return "(CASE WHEN typeof(" + eventAt + ") IN ('integer', 'real') AND " + seconds + " BETWEEN " + receivedAt +
           " - 2592000 AND " + receivedAt + " + 86400 THEN CAST(" + seconds + " AS INTEGER) ELSE " + receivedAt +
           " END)";
}
// A chapter is part of the primary key of the level tables and may not be NULL there, so a record
// without one is filed under MAIN_LINE_FOLDER. The constant goes between plain quotes without
// escaping and so must not hold a quote. PostgreSQL's rollup_chapter writes its fallback out as
// 'levels'; the two have to match for both databases to file such records alike.
std::string ChapterOf(const std::string& chapter) {
    return TextOr(chapter, std::string("'") + RollupSchema::MAIN_LINE_FOLDER + "'");
}
// The cast cuts a fraction, so 3.7 counts as level 3. A missing level stays NULL, since casting
// NULL gives NULL, and the level statements pass over records whose level is NULL.
std::string LevelOf(const std::string& level) { return NumberOr("CAST(" + level + " AS INTEGER)", "NULL"); }

// At, Chapter, Level and Result read a stored record's body again. They serve the removal path,
// which has to look through the records that are left; the insert path works on columns already
// taken out by SqliteRawColumns.
std::string At(const std::string& x) { return TimeOf(Extract(x, "$.eventAt"), x + ".received_at"); }
// The same fallback as on the insert path, so a record without a chapter is found again under the
// folder it was counted in.
std::string Chapter(const std::string& x) { return ChapterOf(Extract(x, "$.data.chapter")); }
// Without an ELSE the CASE gives NULL for a level that is missing or not a number, and NULL equals
// no level in SameLevel. A stored 3.7 is cut to 3 here too, so it is found again under the level
// it was counted in.
std::string Level(const std::string& x) {
    return "(CASE WHEN typeof(" + Extract(x, "$.data.level") + ") IN ('integer', 'real') THEN CAST(" +
           Extract(x, "$.data.level") + " AS INTEGER) END)";
}
std::string Result(const std::string& x) { return TextOr(Extract(x, "$.data.result"), "NULL"); }

// The filter for a player's remaining START_LEVEL or WIN records of one
// level, evaluated in order so a malformed body is never parsed.
std::string SameLevel(const char* result) {
    // json_extract raises an error on a body that is not JSON, and SQL does not promise to test
    // the parts of an AND from left to right. A CASE does test its condition first, so Result,
    // Level and Chapter are reached for objects alone. NEW is the typed row of rollup_apply, whose
    // chapter already has the fallback filled in, as Chapter does for the stored record. `result`
    // is pasted in as a literal and comes from the two fixed words in levelOut.
    return "r.game_id = NEW.game_id AND r.player_id = NEW.player_id AND r.channel = 'level' AND r.valid <> 0 AND "
           "(CASE WHEN " +
           RollupSchema::SqliteIsObject("r") + " THEN (" + Result("r") + " = '" + result + "' AND " + Level("r") +
           " = NEW.level AND " + Chapter("r") + " = NEW.chapter) ELSE 0 END)";
}

// Assembles the script in this order: the tables, the views, the triggers on event_records, and
// then the triggers behind the views and on the per-player tables. The views have to exist before
// their INSTEAD OF triggers, since SQLite refuses a trigger on a table or view it does not know.
std::string BuildSqliteStep() {
    // The per-player tables for days, sessions and levels carry a `records` count: a row lives as
    // long as some counted record stands behind it, and its coming and going moves the totals. The
    // two delta columns hold changes, not totals: the players active in the 7 days ending on a day
    // are the sum of weekly_delta over the days up to and including it. The three views return no
    // rows because of WHERE 0; they lend their columns as parameters, and an INSERT into one runs
    // its INSTEAD OF trigger without storing anything in the view.
    std::string s = R"sql(
CREATE TABLE rollup_days (game_id INTEGER NOT NULL, day INTEGER NOT NULL, active INTEGER NOT NULL DEFAULT 0,
  new_players INTEGER NOT NULL DEFAULT 0, sessions INTEGER NOT NULL DEFAULT 0,
  level_records INTEGER NOT NULL DEFAULT 0, ad_records INTEGER NOT NULL DEFAULT 0,
  weekly_delta INTEGER NOT NULL DEFAULT 0, monthly_delta INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (game_id, day)) WITHOUT ROWID;
CREATE TABLE rollup_players (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, first_day INTEGER NOT NULL,
  last_day INTEGER NOT NULL, last_start_chapter TEXT, last_start_level INTEGER, last_start_at INTEGER,
  last_start_id INTEGER, PRIMARY KEY (game_id, player_id)) WITHOUT ROWID;
CREATE INDEX rollup_players_stop ON rollup_players(game_id, last_start_chapter, last_start_level, last_day);
CREATE TABLE rollup_player_days (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, day INTEGER NOT NULL,
  records INTEGER NOT NULL, PRIMARY KEY (game_id, player_id, day)) WITHOUT ROWID;
CREATE TABLE rollup_player_sessions (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, day INTEGER NOT NULL,
  session_id TEXT NOT NULL, records INTEGER NOT NULL, PRIMARY KEY (game_id, player_id, day, session_id)) WITHOUT ROWID;
CREATE TABLE rollup_cohorts (game_id INTEGER NOT NULL, cohort_day INTEGER NOT NULL, offset_days INTEGER NOT NULL,
  players INTEGER NOT NULL, PRIMARY KEY (game_id, cohort_day, offset_days)) WITHOUT ROWID;
CREATE TABLE rollup_player_levels (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, chapter TEXT NOT NULL,
  level INTEGER NOT NULL, records INTEGER NOT NULL, starts INTEGER NOT NULL, replays INTEGER NOT NULL,
  wins INTEGER NOT NULL, first_passes INTEGER NOT NULL, hints INTEGER NOT NULL, skips INTEGER NOT NULL,
  first_start_at INTEGER, first_win_at INTEGER, PRIMARY KEY (game_id, player_id, chapter, level)) WITHOUT ROWID;
CREATE TABLE rollup_levels (game_id INTEGER NOT NULL, chapter TEXT NOT NULL, level INTEGER NOT NULL,
  started INTEGER NOT NULL DEFAULT 0, won INTEGER NOT NULL DEFAULT 0, passed_first_time INTEGER NOT NULL DEFAULT 0,
  replayed INTEGER NOT NULL DEFAULT 0, hints INTEGER NOT NULL DEFAULT 0, skips INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (game_id, chapter, level)) WITHOUT ROWID;
CREATE TABLE rollup_win_times (game_id INTEGER NOT NULL, chapter TEXT NOT NULL, level INTEGER NOT NULL,
  seconds INTEGER NOT NULL, players INTEGER NOT NULL, PRIMARY KEY (game_id, chapter, level, seconds)) WITHOUT ROWID;
CREATE TABLE rollup_level_days (game_id INTEGER NOT NULL, day INTEGER NOT NULL, chapter TEXT NOT NULL,
  level INTEGER NOT NULL, state TEXT NOT NULL, records INTEGER NOT NULL,
  PRIMARY KEY (game_id, day, chapter, level, state)) WITHOUT ROWID;
CREATE TABLE rollup_ads (game_id INTEGER NOT NULL, day INTEGER NOT NULL, format TEXT NOT NULL, state TEXT NOT NULL,
  placement TEXT NOT NULL, records INTEGER NOT NULL, revenue REAL NOT NULL,
  PRIMARY KEY (game_id, day, format, state, placement)) WITHOUT ROWID;

CREATE VIEW rollup_apply AS SELECT 0 AS game_id, 0 AS player_id, '' AS channel, 0 AS day, 0 AS at, '' AS session,
  '' AS chapter, 0 AS level, '' AS result, 0 AS hints, 0 AS skipped, '' AS format, '' AS state, '' AS placement,
  0.0 AS revenue, 0 AS record_id, 0 AS sign WHERE 0;
CREATE VIEW rollup_raw AS SELECT 0 AS game_id, 0 AS player_id, '' AS channel, 0 AS received_at, 0 AS record_id,
  0 AS sign, NULL AS event_at, NULL AS session, NULL AS chapter, NULL AS level, NULL AS result, NULL AS hints,
  NULL AS skipped, NULL AS format, NULL AS state, NULL AS placement, NULL AS revenue WHERE 0;
CREATE VIEW rollup_coverage AS SELECT 0 AS game_id, 0 AS day, 0 AS prev, 0 AS next, 0 AS sign WHERE 0;
)sql";

    // An INSERT without a column list fits the values to the view by position. Records marked not
    // valid, and bodies that are no JSON objects, stop at the WHEN and are counted nowhere. The
    // members are taken out of the body here, and the counting triggers further on work with plain
    // columns.
    s += "CREATE TRIGGER rollup_record_added AFTER INSERT ON event_records WHEN NEW.valid <> 0 AND " +
         RollupSchema::SqliteIsObject("NEW") + "\nBEGIN\n  INSERT INTO rollup_raw SELECT " +
         RollupSchema::SqliteRawColumns("NEW", 1) + ";\nEND;\n";
    // The condition mirrors the one for storing, so a record that was left out then is left out
    // now. The trigger runs after the row has gone, so the searches through event_records in
    // levelOut do not find the record being removed. The roll-ups follow INSERT and DELETE; an
    // UPDATE of a stored record moves no counter.
    s += "CREATE TRIGGER rollup_record_removed AFTER DELETE ON event_records WHEN OLD.valid <> 0 AND " +
         RollupSchema::SqliteIsObject("OLD") + "\nBEGIN\n  INSERT INTO rollup_raw SELECT " +
         RollupSchema::SqliteRawColumns("OLD", -1) + ";\nEND;\n";
    // The members as the counters take them.
    const std::string at = TimeOf("NEW.event_at", "NEW.received_at");
    // Turns the parsed members into the form the counters take, in the column order of
    // rollup_apply. The day is whole days since 1970 by integer division: 1699999000 / 86400 is
    // 19675. A numeric session id becomes text, so 12 and '12' are one session. A missing
    // placement becomes '' because it is part of the key of rollup_ads, while a missing format or
    // state stays NULL and keeps the record out of that table. A skip counts on a LOSE record
    // alone, where a JSON true arrives as the integer 1. Hints of zero or less count as 0.
    s += "CREATE TRIGGER rollup_raw_typed INSTEAD OF INSERT ON rollup_raw\nBEGIN\n  INSERT INTO rollup_apply SELECT "
         "NEW.game_id, NEW.player_id, NEW.channel, " +
         at + " / 86400, " + at + ", " +
         "(CASE WHEN typeof(NEW.session) IN ('integer', 'real', 'text') THEN CAST(NEW.session AS TEXT) END), " +
         ChapterOf("NEW.chapter") + ", " + LevelOf("NEW.level") + ", " + TextOr("NEW.result", "NULL") + ", " +
         "(CASE WHEN typeof(NEW.hints) IN ('integer', 'real') AND NEW.hints > 0 THEN CAST(NEW.hints AS INTEGER) ELSE 0 "
         "END), (CASE WHEN NEW.result = 'LOSE' AND typeof(NEW.skipped) = 'integer' AND NEW.skipped = 1 THEN 1 ELSE 0 "
         "END), " +
         TextOr("NEW.format", "NULL") + ", " + TextOr("NEW.state", "NULL") + ", " + TextOr("NEW.placement", "''") +
         ", " + NumberOr("NEW.revenue * 1.0", "0.0") + ", NEW.record_id, NEW.sign;\nEND;\n";

    // A record in or out: what every record moves, then what its channel moves.
    const std::string dayRecordsIn =
        "  INSERT INTO rollup_days (game_id, day, level_records, ad_records) VALUES (NEW.game_id, NEW.day, "
        "(NEW.channel = 'level') * NEW.sign, (NEW.channel = 'ad') * NEW.sign) ON CONFLICT (game_id, day) DO UPDATE "
        "SET level_records = level_records + excluded.level_records, ad_records = ad_records + excluded.ad_records;\n";
    // One row stands for a player's day, however many records it has. The first record inserts it,
    // which fires rollup_player_day_added; later ones take the DO UPDATE branch, which raises
    // `records` without firing an AFTER INSERT trigger, so the player counts as active once that
    // day. WHERE 1 is there for the parser: after a SELECT without a WHERE, SQLite would read ON
    // CONFLICT as a join condition. This part has to come before levelIn, since inserting a
    // player's first day creates the rollup_players row that levelIn updates.
    const std::string activityIn = R"sql(
  INSERT INTO rollup_player_days (game_id, player_id, day, records) SELECT NEW.game_id, NEW.player_id, NEW.day, 1
    WHERE 1 ON CONFLICT (game_id, player_id, day) DO UPDATE SET records = records + 1;
  INSERT INTO rollup_player_sessions (game_id, player_id, day, session_id, records)
    SELECT NEW.game_id, NEW.player_id, NEW.day, NEW.session, 1 WHERE NEW.session IS NOT NULL
    ON CONFLICT (game_id, player_id, day, session_id) DO UPDATE SET records = records + 1;
)sql";
    // Counts down first and deletes at zero. With three records on a day, the first two removals
    // leave the row at 2 and 1 and the day stays active; the third brings it to 0, and the DELETE
    // fires rollup_player_day_removed. Sessions go the same way. A record without a session has
    // NEW.session NULL, which equals no session_id, so the last two statements touch nothing.
    const std::string activityOut = R"sql(
  UPDATE rollup_player_days SET records = records - 1
    WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND day = NEW.day;
  DELETE FROM rollup_player_days
    WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND day = NEW.day AND records <= 0;
  UPDATE rollup_player_sessions SET records = records - 1 WHERE game_id = NEW.game_id AND
    player_id = NEW.player_id AND day = NEW.day AND session_id = NEW.session;
  DELETE FROM rollup_player_sessions WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND
    day = NEW.day AND session_id = NEW.session AND records <= 0;
)sql";
    // One text for both directions: excluded.records is NEW.sign, so a stored record adds 1 and a
    // removed one adds -1. Rows are not deleted at zero here, so a reader has to take a row with 0
    // records as no records. The result becomes the `state` under its own name, also one that
    // rollup_player_levels has no column for.
    const std::string levelDays = R"sql(
  INSERT INTO rollup_level_days (game_id, day, chapter, level, state, records)
    SELECT NEW.game_id, NEW.day, NEW.chapter, NEW.level, NEW.result, NEW.sign
    WHERE NEW.level IS NOT NULL AND NEW.result IS NOT NULL
    ON CONFLICT (game_id, day, chapter, level, state) DO UPDATE SET records = records + excluded.records;
)sql";
    // A comparison in SQLite gives 0 or 1, so NEW.result = 'WIN' is itself the amount to add to
    // wins. SQLite's MIN of two values gives NULL as soon as one is NULL, so each side falls back
    // on the other: with no start so far and one at 500, both sides are 500; with 400 stored, the
    // result is 400. The second statement keeps the latest START_LEVEL by time and, between equal
    // times, by record id, so a record that arrives late with an older time does not replace it.
    const std::string levelIn = R"sql(
  INSERT INTO rollup_player_levels (game_id, player_id, chapter, level, records, starts, replays, wins, first_passes,
      hints, skips, first_start_at, first_win_at)
    SELECT NEW.game_id, NEW.player_id, NEW.chapter, NEW.level, 1, NEW.result = 'START_LEVEL', NEW.result = 'REPLAY',
      NEW.result = 'WIN', NEW.result = 'PASS_FIRSTTIME', NEW.hints, NEW.skipped,
      CASE WHEN NEW.result = 'START_LEVEL' THEN NEW.at END, CASE WHEN NEW.result = 'WIN' THEN NEW.at END
    WHERE NEW.level IS NOT NULL AND NEW.result IS NOT NULL
    ON CONFLICT (game_id, player_id, chapter, level) DO UPDATE SET records = records + 1,
      starts = starts + excluded.starts, replays = replays + excluded.replays, wins = wins + excluded.wins,
      first_passes = first_passes + excluded.first_passes, hints = hints + excluded.hints,
      skips = skips + excluded.skips,
      first_start_at = MIN(COALESCE(first_start_at, excluded.first_start_at),
                           COALESCE(excluded.first_start_at, first_start_at)),
      first_win_at = MIN(COALESCE(first_win_at, excluded.first_win_at), COALESCE(excluded.first_win_at, first_win_at));
  UPDATE rollup_players SET last_start_chapter = NEW.chapter, last_start_level = NEW.level, last_start_at = NEW.at,
      last_start_id = NEW.record_id
    WHERE NEW.result = 'START_LEVEL' AND NEW.level IS NOT NULL AND
      game_id = NEW.game_id AND player_id = NEW.player_id AND (last_start_at IS NULL OR NEW.at > last_start_at OR
      (NEW.at = last_start_at AND NEW.record_id > last_start_id));
)sql";
    // Counts can be subtracted, but an earliest time cannot: if the record that goes holds
    // first_start_at or first_win_at, the value is searched for again among the records that are
    // left, and MIN over none gives NULL. Otherwise the stored value stands and the search is
    // spared. The last start is treated likewise, recognised by last_start_id; with no start left
    // the subquery has no row and the four columns become NULL. If the player's last day went in
    // activityOut, their rollup_players row is gone already and that UPDATE finds nothing.
    const std::string levelOut =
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
        "    WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND chapter = NEW.chapter AND level = "
        "NEW.level;\n"
        "  DELETE FROM rollup_player_levels WHERE game_id = NEW.game_id AND player_id = NEW.player_id AND\n"
        "    chapter = NEW.chapter AND level = NEW.level AND records <= 0;\n"
        "  UPDATE rollup_players SET (last_start_chapter, last_start_level, last_start_at, last_start_id) =\n"
        "    (SELECT " +
        Chapter("r") + ", " + Level("r") + ", " + At("r") + ", r.id FROM event_records r WHERE " +
        "r.game_id = NEW.game_id AND r.player_id = NEW.player_id AND r.channel = 'level' AND r.valid <> 0 AND "
        "(CASE WHEN " +
        RollupSchema::SqliteIsObject("r") + " THEN (" + Result("r") + " = 'START_LEVEL' AND " + Level("r") +
        " IS NOT NULL) ELSE 0 END) ORDER BY " + At("r") +
        " DESC, r.id DESC LIMIT 1)\n"
        "    WHERE NEW.result = 'START_LEVEL' AND game_id = NEW.game_id\n"
        "      AND player_id = NEW.player_id AND last_start_id = NEW.record_id;\n";
    // As in levelDays, the sign makes one statement serve both directions, here for the revenue as
    // well. A row stays when its records reach 0, and its revenue may then keep a tiny remainder,
    // because real numbers are rounded as they are added and subtracted.
    const std::string ads = R"sql(
  INSERT INTO rollup_ads (game_id, day, format, state, placement, records, revenue)
    SELECT NEW.game_id, NEW.day, NEW.format, NEW.state, NEW.placement, NEW.sign, NEW.sign * NEW.revenue
    WHERE NEW.format IS NOT NULL AND NEW.state IS NOT NULL
    ON CONFLICT (game_id, day, format, state, placement) DO UPDATE SET records = records + excluded.records,
      revenue = revenue + excluded.revenue;
)sql";
    // Each row becomes a trigger on rollup_apply, and the order of its parts matters: the activity
    // comes before the level part, which relies on the rollup_players row having been created or
    // removed by then. dayRecordsIn serves both directions, as it multiplies by the sign. The
    // conditions exclude one another, so a record runs one body at most; a record of another
    // channel matches none and changes nothing.
    const struct {
        const char* name;
        const char* when;
        std::string body;
    } APPLY[] = {
        {"rollup_level_in", "NEW.channel = 'level' AND NEW.sign > 0", dayRecordsIn + activityIn + levelDays + levelIn},
        {"rollup_level_out", "NEW.channel = 'level' AND NEW.sign < 0",
         dayRecordsIn + activityOut + levelDays + levelOut},
        {"rollup_ad_in", "NEW.channel = 'ad' AND NEW.sign > 0", dayRecordsIn + activityIn + ads},
        {"rollup_ad_out", "NEW.channel = 'ad' AND NEW.sign < 0", dayRecordsIn + activityOut + ads},
    };
    for (const auto& apply : APPLY)
        s += std::string("CREATE TRIGGER ") + apply.name + " INSTEAD OF INSERT ON rollup_apply WHEN " + apply.when +
             "\nBEGIN\n" + apply.body + "END;\n";
    // These triggers follow rows, not records. On adding, they first make sure that the
    // rollup_days row exists, since an UPDATE of a missing row would lose the count. For a new day
    // the cohort is looked up before rollup_players changes: a day 1, 7 or 30 after first_day
    // counts there, while a new first day matches none and is left to rollup_player_added or
    // rollup_player_moved. When a day goes, the searches have to leave out OLD.day themselves,
    // because its row is still in the table.
    s += R"sql(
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
    // The same two statements for both widths, written into the trigger's body as text. A change
    // of one active day touches at most two rows per width, however long the stretch it covers,
    // because a range is stored as its start and its end.
    for (const auto& [width, column] : {std::pair<int, const char*>{7, "weekly_delta"}, {30, "monthly_delta"}}) {
        const std::string w = std::to_string(width);
        // The first day that the active day before does not cover. For width 7, day 103 and prev
        // 100, day 100 covers up to 106, so the start is 107. With prev 90 the cover ended at 96,
        // and MAX keeps the start at 103. Without a previous day prev + 7 is NULL, and MAX of two
        // values gives NULL if one is NULL, hence the COALESCE.
        const std::string start = "MAX(NEW.day, COALESCE(NEW.prev + " + w + ", NEW.day))";
        // The last day before the next active day takes over. For day 103 and width 7 the cover
        // runs to 109; with next 106 it stops at 105, and without a next day it stays 109.
        const std::string end = "MIN(NEW.day + " + w + " - 1, COALESCE(NEW.next - 1, NEW.day + " + w + " - 1))";
        const std::string col = column;
        // The range may be empty: day 103 between active days 100 and 106 gives a start of 107 and
        // an end of 105, because the neighbours cover those days already, and the WHERE then
        // writes nothing. The WHERE also keeps the parser from taking ON CONFLICT for a join
        // condition. For a removed day NEW.sign is -1 and the marks are taken back, which works
        // because the neighbours are looked up without the day itself.
        s += "  INSERT INTO rollup_days (game_id, day, " + col + ") SELECT NEW.game_id, " + start +
             ", NEW.sign WHERE " + start + " <= " + end + " ON CONFLICT (game_id, day) DO UPDATE SET " + col + " = " +
             col + " + excluded." + col + ";\n";
        // The end mark lies one day after the last covered day. With day 100 alone the weekly
        // marks are +1 at 100 and -1 at 107; adding day 103 writes +1 at 107 and -1 at 110. The
        // two at 107 cancel, and the running sum is 1 from day 100 to 109, so the player counts
        // once on the days that both active days cover.
        s += "  INSERT INTO rollup_days (game_id, day, " + col + ") SELECT NEW.game_id, " + end +
             " + 1, -NEW.sign WHERE " + start + " <= " + end + " ON CONFLICT (game_id, day) DO UPDATE SET " + col +
             " = " + col + " + excluded." + col + ";\n";
    }
    // A player changes cohort when an earlier day arrives late. With active days 101 and 102,
    // cohort 101 holds them at offset 1; when day 100 is added, rollup_player_moved takes that
    // back, counts offset 1 of cohort 100 because of day 101, and moves new_players from 101 to
    // 100. In rollup_levels a player counts once, so a second WIN leaves `won` alone, while hints
    // and skips are sums. A win time is first win minus first start: 1090 - 1000 puts the player
    // at 90 seconds, and a start found later at 940 moves them to 150.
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

// PostgreSQL: the same tables, kept by statement triggers that take a whole
// batch of records at once.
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

-- The records of one statement in (sign 1) or out (sign -1), set by set: the
-- counters that follow each record move by the batch's sums; the counters
-- that follow a player (active days, weekly and monthly activity, cohorts,
-- levels) lose the touched players' old share and gain their new one. Each
-- counter row is written once per batch (a row updated once per record would
-- grow a chain of row versions that every later update walks).
-- The batch's scratch tables carry no statistics: lookups into the roll-ups
-- go by their keys (nested loops over the indexes), never by a scan of them.
CREATE FUNCTION rollup_apply_batch(records event_records[], sign INTEGER) RETURNS VOID LANGUAGE plpgsql
  SET enable_hashjoin = off SET enable_mergejoin = off AS $$
BEGIN
  -- The session's scratch tables, made at its first batch.
  IF to_regclass('pg_temp.rollup_batch') IS NULL THEN
    CREATE TEMP TABLE rollup_batch (id BIGINT, game_id BIGINT, player_id BIGINT, channel TEXT,
      at_ BIGINT, day BIGINT, session_ TEXT, chapter TEXT, level BIGINT, result TEXT, hints BIGINT, skipped BIGINT,
      format TEXT, state TEXT, placement TEXT, revenue DOUBLE PRECISION) ON COMMIT DELETE ROWS;
    CREATE TEMP TABLE rollup_touched (game_id BIGINT, player_id BIGINT) ON COMMIT DELETE ROWS;
    CREATE TEMP TABLE rollup_touched_levels (game_id BIGINT, player_id BIGINT, chapter TEXT,
      level BIGINT) ON COMMIT DELETE ROWS;
    CREATE TEMP TABLE rollup_day_delta (game_id BIGINT, day BIGINT, active BIGINT DEFAULT 0,
      new_players BIGINT DEFAULT 0, sessions BIGINT DEFAULT 0, weekly BIGINT DEFAULT 0, monthly BIGINT DEFAULT 0)
      ON COMMIT DELETE ROWS;
    CREATE TEMP TABLE rollup_cohort_delta (game_id BIGINT, cohort_day BIGINT, offset_days BIGINT,
      players BIGINT) ON COMMIT DELETE ROWS;
    CREATE TEMP TABLE rollup_level_delta (game_id BIGINT, chapter TEXT, level BIGINT, started BIGINT,
      won BIGINT, passed_first_time BIGINT, replayed BIGINT, hints BIGINT, skips BIGINT) ON COMMIT DELETE ROWS;
    CREATE TEMP TABLE rollup_time_delta (game_id BIGINT, chapter TEXT, level BIGINT, seconds BIGINT,
      players BIGINT) ON COMMIT DELETE ROWS;
  END IF;
  DELETE FROM rollup_batch;
  DELETE FROM rollup_touched;
  DELETE FROM rollup_touched_levels;
  DELETE FROM rollup_day_delta;
  DELETE FROM rollup_cohort_delta;
  DELETE FROM rollup_level_delta;
  DELETE FROM rollup_time_delta;

  -- Every body parsed in one go; only a batch holding one that is not JSON
  -- is parsed again record by record, leaving that one out.
  BEGIN
    INSERT INTO rollup_batch
      SELECT r.id, r.game_id, r.player_id, r.channel, f.at_, floor(f.at_ / 86400.0)::bigint,
        CASE WHEN jsonb_typeof(p.b->'sessionId') IN ('number', 'string') THEN p.b->>'sessionId' END,
        CASE WHEN r.channel = 'level' THEN rollup_chapter(p.b) END,
        CASE WHEN r.channel = 'level' THEN rollup_level(p.b) END,
        CASE WHEN r.channel = 'level' THEN rollup_result(p.b) END,
        CASE WHEN jsonb_typeof(p.b->'data'->'hints') = 'number' AND (p.b->'data'->>'hints')::numeric > 0 AND
               (p.b->'data'->>'hints')::numeric < 1e15 THEN trunc((p.b->'data'->>'hints')::numeric)::bigint ELSE 0 END,
        CASE WHEN rollup_result(p.b) = 'LOSE' AND jsonb_typeof(p.b->'data'->'skipped') = 'boolean' AND
               (p.b->'data'->>'skipped')::boolean THEN 1 ELSE 0 END,
        CASE WHEN r.channel = 'ad' AND jsonb_typeof(p.b->'adType') = 'string' THEN p.b->>'adType' END,
        CASE WHEN r.channel = 'ad' AND jsonb_typeof(p.b->'state') = 'string' THEN p.b->>'state' END,
        CASE WHEN jsonb_typeof(p.b->'placement') = 'string' THEN p.b->>'placement' ELSE '' END,
        CASE WHEN jsonb_typeof(p.b->'revenue') = 'number' AND abs((p.b->>'revenue')::numeric) < 1e300
             THEN (p.b->>'revenue')::double precision ELSE 0 END
      FROM unnest(records) r, LATERAL (SELECT r.body::jsonb AS b OFFSET 0) p,
        LATERAL (SELECT rollup_at(p.b, r.received_at) AS at_) f
      WHERE r.valid AND jsonb_typeof(p.b) = 'object';
  EXCEPTION WHEN invalid_text_representation OR untranslatable_character OR character_not_in_repertoire THEN
    INSERT INTO rollup_batch
      SELECT r.id, r.game_id, r.player_id, r.channel, f.at_, floor(f.at_ / 86400.0)::bigint,
        CASE WHEN jsonb_typeof(p.b->'sessionId') IN ('number', 'string') THEN p.b->>'sessionId' END,
        CASE WHEN r.channel = 'level' THEN rollup_chapter(p.b) END,
        CASE WHEN r.channel = 'level' THEN rollup_level(p.b) END,
        CASE WHEN r.channel = 'level' THEN rollup_result(p.b) END,
        CASE WHEN jsonb_typeof(p.b->'data'->'hints') = 'number' AND (p.b->'data'->>'hints')::numeric > 0 AND
               (p.b->'data'->>'hints')::numeric < 1e15 THEN trunc((p.b->'data'->>'hints')::numeric)::bigint ELSE 0 END,
        CASE WHEN rollup_result(p.b) = 'LOSE' AND jsonb_typeof(p.b->'data'->'skipped') = 'boolean' AND
               (p.b->'data'->>'skipped')::boolean THEN 1 ELSE 0 END,
        CASE WHEN r.channel = 'ad' AND jsonb_typeof(p.b->'adType') = 'string' THEN p.b->>'adType' END,
        CASE WHEN r.channel = 'ad' AND jsonb_typeof(p.b->'state') = 'string' THEN p.b->>'state' END,
        CASE WHEN jsonb_typeof(p.b->'placement') = 'string' THEN p.b->>'placement' ELSE '' END,
        CASE WHEN jsonb_typeof(p.b->'revenue') = 'number' AND abs((p.b->>'revenue')::numeric) < 1e300
             THEN (p.b->>'revenue')::double precision ELSE 0 END
      FROM unnest(records) r, LATERAL (SELECT rollup_body(r.body) AS b OFFSET 0) p,
        LATERAL (SELECT rollup_at(p.b, r.received_at) AS at_) f
      WHERE r.valid AND p.b IS NOT NULL;
  END;
  IF NOT EXISTS (SELECT 1 FROM rollup_batch) THEN RETURN; END IF;

  -- What follows each record.
  INSERT INTO rollup_days AS t (game_id, day, level_records, ad_records)
    SELECT game_id, day, sign * count(*) FILTER (WHERE channel = 'level'), sign * count(*) FILTER (WHERE channel = 'ad')
    FROM rollup_batch GROUP BY game_id, day
    ON CONFLICT (game_id, day) DO UPDATE SET level_records = t.level_records + excluded.level_records,
      ad_records = t.ad_records + excluded.ad_records;
  INSERT INTO rollup_level_days AS t (game_id, day, chapter, level, state, records)
    SELECT game_id, day, chapter, level, result, sign * count(*) FROM rollup_batch
    WHERE channel = 'level' AND level IS NOT NULL AND result IS NOT NULL GROUP BY game_id, day, chapter, level, result
    ON CONFLICT (game_id, day, chapter, level, state) DO UPDATE SET records = t.records + excluded.records;
  INSERT INTO rollup_ads AS t (game_id, day, format, state, placement, records, revenue)
    SELECT game_id, day, format, state, placement, sign * count(*), sign * sum(revenue) FROM rollup_batch
    WHERE channel = 'ad' AND format IS NOT NULL AND state IS NOT NULL GROUP BY game_id, day, format, state, placement
    ON CONFLICT (game_id, day, format, state, placement) DO UPDATE SET records = t.records + excluded.records,
      revenue = t.revenue + excluded.revenue;

  -- What follows a player: their old share out.
  INSERT INTO rollup_touched SELECT DISTINCT game_id, player_id FROM rollup_batch;
  INSERT INTO rollup_touched_levels SELECT DISTINCT game_id, player_id, chapter, level FROM rollup_batch
    WHERE channel = 'level' AND level IS NOT NULL AND result IS NOT NULL;
  PERFORM rollup_player_shares(-1);

  -- The player's own rows.
  INSERT INTO rollup_player_days AS t (game_id, player_id, day, records)
    SELECT game_id, player_id, day, sign * count(*) FROM rollup_batch GROUP BY game_id, player_id, day
    ON CONFLICT (game_id, player_id, day) DO UPDATE SET records = t.records + excluded.records;
  DELETE FROM rollup_player_days d USING rollup_touched t
    WHERE d.game_id = t.game_id AND d.player_id = t.player_id AND d.records <= 0;
  INSERT INTO rollup_player_sessions AS t (game_id, player_id, day, session_id, records)
    SELECT game_id, player_id, day, session_, sign * count(*) FROM rollup_batch WHERE session_ IS NOT NULL
    GROUP BY game_id, player_id, day, session_
    ON CONFLICT (game_id, player_id, day, session_id) DO UPDATE SET records = t.records + excluded.records;
  DELETE FROM rollup_player_sessions d USING rollup_touched t
    WHERE d.game_id = t.game_id AND d.player_id = t.player_id AND d.records <= 0;
  INSERT INTO rollup_player_levels AS t (game_id, player_id, chapter, level, records, starts, replays, wins,
      first_passes, hints, skips, first_start_at, first_win_at)
    SELECT game_id, player_id, chapter, level, sign * count(*), sign * count(*) FILTER (WHERE result = 'START_LEVEL'),
      sign * count(*) FILTER (WHERE result = 'REPLAY'), sign * count(*) FILTER (WHERE result = 'WIN'),
      sign * count(*) FILTER (WHERE result = 'PASS_FIRSTTIME'), sign * sum(hints), sign * sum(skipped),
      CASE WHEN sign > 0 THEN min(at_) FILTER (WHERE result = 'START_LEVEL') END,
      CASE WHEN sign > 0 THEN min(at_) FILTER (WHERE result = 'WIN') END
    FROM rollup_batch WHERE channel = 'level' AND level IS NOT NULL AND result IS NOT NULL
    GROUP BY game_id, player_id, chapter, level
    ON CONFLICT (game_id, player_id, chapter, level) DO UPDATE SET records = t.records + excluded.records,
      starts = t.starts + excluded.starts, replays = t.replays + excluded.replays, wins = t.wins + excluded.wins,
      first_passes = t.first_passes + excluded.first_passes, hints = t.hints + excluded.hints,
      skips = t.skips + excluded.skips,
      first_start_at = LEAST(t.first_start_at, excluded.first_start_at),
      first_win_at = LEAST(t.first_win_at, excluded.first_win_at);
  DELETE FROM rollup_player_levels d USING rollup_touched t
    WHERE d.game_id = t.game_id AND d.player_id = t.player_id AND d.records <= 0;
  IF sign < 0 THEN
    -- A first start or win may have gone: the earliest of what is left.
    UPDATE rollup_player_levels t SET
        first_start_at = (SELECT MIN(rollup_at(rb.j, o.received_at)) FROM event_records o,
            LATERAL rollup_body(o.body) AS rb(j)
          WHERE o.game_id = t.game_id AND o.player_id = t.player_id AND o.channel = 'level' AND o.valid AND
            rollup_result(rb.j) = 'START_LEVEL' AND rollup_level(rb.j) = t.level AND rollup_chapter(rb.j) = t.chapter),
        first_win_at = (SELECT MIN(rollup_at(rb.j, o.received_at)) FROM event_records o,
            LATERAL rollup_body(o.body) AS rb(j)
          WHERE o.game_id = t.game_id AND o.player_id = t.player_id AND o.channel = 'level' AND o.valid AND
            rollup_result(rb.j) = 'WIN' AND rollup_level(rb.j) = t.level AND rollup_chapter(rb.j) = t.chapter)
      FROM rollup_touched_levels k
      WHERE t.game_id = k.game_id AND t.player_id = k.player_id AND t.chapter = k.chapter AND t.level = k.level;
  END IF;

  -- First and last day, and the last START_LEVEL.
  DELETE FROM rollup_players p USING rollup_touched t WHERE p.game_id = t.game_id AND p.player_id = t.player_id AND
    NOT EXISTS (SELECT 1 FROM rollup_player_days d WHERE d.game_id = t.game_id AND d.player_id = t.player_id);
  INSERT INTO rollup_players AS t (game_id, player_id, first_day, last_day)
    SELECT d.game_id, d.player_id, MIN(d.day), MAX(d.day) FROM rollup_player_days d
      JOIN rollup_touched k ON d.game_id = k.game_id AND d.player_id = k.player_id
    GROUP BY d.game_id, d.player_id
    ON CONFLICT (game_id, player_id) DO UPDATE SET first_day = excluded.first_day, last_day = excluded.last_day;
  IF sign > 0 THEN
    UPDATE rollup_players p SET last_start_chapter = s.chapter, last_start_level = s.level, last_start_at = s.at_,
        last_start_id = s.id
      FROM (SELECT DISTINCT ON (game_id, player_id) game_id, player_id, chapter, level, at_, id FROM rollup_batch
            WHERE result = 'START_LEVEL' AND level IS NOT NULL ORDER BY game_id, player_id, at_ DESC, id DESC) s
      WHERE p.game_id = s.game_id AND p.player_id = s.player_id AND (p.last_start_at IS NULL OR
        s.at_ > p.last_start_at OR (s.at_ = p.last_start_at AND s.id > p.last_start_id));
  ELSE
    UPDATE rollup_players p SET (last_start_chapter, last_start_level, last_start_at, last_start_id) =
        (SELECT rollup_chapter(rb.j), rollup_level(rb.j), rollup_at(rb.j, o.received_at), o.id
           FROM event_records o, LATERAL rollup_body(o.body) AS rb(j)
           WHERE o.game_id = p.game_id AND o.player_id = p.player_id AND o.channel = 'level' AND o.valid AND
             rollup_result(rb.j) = 'START_LEVEL' AND rollup_level(rb.j) IS NOT NULL
           ORDER BY rollup_at(rb.j, o.received_at) DESC, o.id DESC LIMIT 1)
      WHERE EXISTS (SELECT 1 FROM rollup_batch b WHERE b.id = p.last_start_id AND b.game_id = p.game_id AND
        b.player_id = p.player_id);
  END IF;

  -- Their new share in, then every counter row moved once.
  PERFORM rollup_player_shares(1);
  INSERT INTO rollup_days AS t (game_id, day, active, new_players, sessions, weekly_delta, monthly_delta)
    SELECT game_id, day, sum(active), sum(new_players), sum(sessions), sum(weekly), sum(monthly) FROM rollup_day_delta
    GROUP BY game_id, day
    HAVING sum(active) <> 0 OR sum(new_players) <> 0 OR sum(sessions) <> 0 OR sum(weekly) <> 0 OR sum(monthly) <> 0
    ON CONFLICT (game_id, day) DO UPDATE SET active = t.active + excluded.active,
      new_players = t.new_players + excluded.new_players, sessions = t.sessions + excluded.sessions,
      weekly_delta = t.weekly_delta + excluded.weekly_delta, monthly_delta = t.monthly_delta + excluded.monthly_delta;
  INSERT INTO rollup_cohorts AS t (game_id, cohort_day, offset_days, players)
    SELECT game_id, cohort_day, offset_days, sum(players) FROM rollup_cohort_delta
    GROUP BY game_id, cohort_day, offset_days HAVING sum(players) <> 0
    ON CONFLICT (game_id, cohort_day, offset_days) DO UPDATE SET players = t.players + excluded.players;
  INSERT INTO rollup_levels AS t (game_id, chapter, level, started, won, passed_first_time, replayed, hints, skips)
    SELECT game_id, chapter, level, sum(started), sum(won), sum(passed_first_time), sum(replayed), sum(hints),
      sum(skips) FROM rollup_level_delta GROUP BY game_id, chapter, level
    ON CONFLICT (game_id, chapter, level) DO UPDATE SET started = t.started + excluded.started,
      won = t.won + excluded.won, passed_first_time = t.passed_first_time + excluded.passed_first_time,
      replayed = t.replayed + excluded.replayed, hints = t.hints + excluded.hints, skips = t.skips + excluded.skips;
  INSERT INTO rollup_win_times AS t (game_id, chapter, level, seconds, players)
    SELECT game_id, chapter, level, seconds, sum(players) FROM rollup_time_delta
    GROUP BY game_id, chapter, level, seconds HAVING sum(players) <> 0
    ON CONFLICT (game_id, chapter, level, seconds) DO UPDATE SET players = t.players + excluded.players;
  DELETE FROM rollup_win_times w USING rollup_time_delta d WHERE w.game_id = d.game_id AND w.chapter = d.chapter AND
    w.level = d.level AND w.seconds = d.seconds AND w.players <= 0;
END;
$$;

-- The touched players' share of the counters that follow a player, from
-- their rows as they stand, into the deltas with `sign`.
CREATE FUNCTION rollup_player_shares(sign INTEGER) RETURNS VOID LANGUAGE plpgsql
  SET enable_hashjoin = off SET enable_mergejoin = off AS $$
BEGIN
  -- Each active day counts once, and stands for the 7 (30) days from it up
  -- to the player's next active day: start (+1) and end (-1) marks.
  WITH days AS (
    SELECT d.game_id, d.player_id, d.day,
      LEAD(d.day) OVER (PARTITION BY d.game_id, d.player_id ORDER BY d.day) AS next_day,
      MIN(d.day) OVER (PARTITION BY d.game_id, d.player_id) AS first_day
    FROM rollup_player_days d JOIN rollup_touched t ON d.game_id = t.game_id AND d.player_id = t.player_id)
  INSERT INTO rollup_day_delta (game_id, day, active, new_players, weekly, monthly)
    SELECT game_id, day, sign, CASE WHEN day = first_day THEN sign ELSE 0 END, sign, sign FROM days
    UNION ALL SELECT game_id, LEAST(day + 7, COALESCE(next_day, day + 7)), 0, 0, -sign, 0 FROM days
    UNION ALL SELECT game_id, LEAST(day + 30, COALESCE(next_day, day + 30)), 0, 0, 0, -sign FROM days;
  INSERT INTO rollup_day_delta (game_id, day, sessions)
    SELECT s.game_id, s.day, sign * count(*) FROM rollup_player_sessions s
      JOIN rollup_touched t ON s.game_id = t.game_id AND s.player_id = t.player_id GROUP BY s.game_id, s.day;
  INSERT INTO rollup_cohort_delta (game_id, cohort_day, offset_days, players)
    SELECT f.game_id, f.first_day, d.day - f.first_day, sign
    FROM (SELECT d.game_id, d.player_id, MIN(d.day) AS first_day FROM rollup_player_days d
          JOIN rollup_touched t ON d.game_id = t.game_id AND d.player_id = t.player_id
          GROUP BY d.game_id, d.player_id) f
    JOIN rollup_player_days d ON d.game_id = f.game_id AND d.player_id = f.player_id
    WHERE d.day - f.first_day IN (1, 7, 30);
  INSERT INTO rollup_level_delta (game_id, chapter, level, started, won, passed_first_time, replayed, hints, skips)
    SELECT l.game_id, l.chapter, l.level, sign * (l.starts + l.replays > 0)::int, sign * (l.wins > 0)::int,
      sign * (l.first_passes > 0)::int, sign * (l.replays > 0)::int, sign * l.hints, sign * l.skips
    FROM rollup_player_levels l JOIN rollup_touched_levels k ON l.game_id = k.game_id AND l.player_id = k.player_id
      AND l.chapter = k.chapter AND l.level = k.level;
  INSERT INTO rollup_time_delta (game_id, chapter, level, seconds, players)
    SELECT l.game_id, l.chapter, l.level, l.first_win_at - l.first_start_at, sign
    FROM rollup_player_levels l JOIN rollup_touched_levels k ON l.game_id = k.game_id AND l.player_id = k.player_id
      AND l.chapter = k.chapter AND l.level = k.level
    WHERE l.first_win_at >= l.first_start_at;
END;
$$;

CREATE FUNCTION rollup_records_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM rollup_apply_batch(ARRAY(SELECT a::event_records FROM rollup_added a ORDER BY a.id), 1);
  RETURN NULL;
EXCEPTION WHEN others THEN
  -- The roll-ups never refuse a record; a rebuild counts it again.
  RAISE WARNING 'roll-ups skipped a batch of stored event records: %', SQLERRM;
  RETURN NULL;
END;
$$;
CREATE FUNCTION rollup_records_removed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM rollup_apply_batch(ARRAY(SELECT r::event_records FROM rollup_removed r ORDER BY r.id), -1);
  RETURN NULL;
EXCEPTION WHEN others THEN
  RAISE WARNING 'roll-ups skipped a batch of removed event records: %', SQLERRM;
  RETURN NULL;
END;
$$;
CREATE TRIGGER rollup_records_added AFTER INSERT ON event_records REFERENCING NEW TABLE AS rollup_added
  FOR EACH STATEMENT EXECUTE FUNCTION rollup_records_added();
CREATE TRIGGER rollup_records_removed AFTER DELETE ON event_records REFERENCING OLD TABLE AS rollup_removed
  FOR EACH STATEMENT EXECUTE FUNCTION rollup_records_removed();
)SQL";

}  // namespace

// The brace is looked for after the four characters JSON allows as white space: blank, tab, line
// feed and carriage return. An array such as [1] is valid JSON but fails the test. The text comes
// back without brackets around its AND; the callers here join it with AND or put it in a CASE, and
// one that used OR or NOT would have to add them.
std::string RollupSchema::SqliteIsObject(const std::string& x) {
    // Valid JSON that opens with a brace is an object: no second parse.
    return "json_valid(" + x + ".body) AND substr(ltrim(" + x + ".body, ' ' || char(9, 10, 13)), 1, 1) = '{'";
}

// The values stand in the column order of rollup_raw, because the triggers insert them without
// naming columns; a new member needs its place in both. `x` has to be a row with the columns of
// event_records whose body has passed SqliteIsObject, since json_extract fails on malformed text.
// The members come out as they are, and rollup_raw_typed judges their types.
std::string RollupSchema::SqliteRawColumns(const std::string& x, int sign) {
    // The CASE gives NULL without evaluating json_extract for another channel, so an ad record is
    // not searched for level members. It also keeps a member of the same name in another kind of
    // record from being counted.
    const auto level = [&](const char* path) {
        return "(CASE WHEN " + x + ".channel = 'level' THEN " + Extract(x, path) + " END)";
    };
    // Likewise for ads: a level record with a "state" or "revenue" of its own leaves them NULL
    // here.
    const auto ad = [&](const char* path) {
        return "(CASE WHEN " + x + ".channel = 'ad' THEN " + Extract(x, path) + " END)";
    };
    // eventAt and sessionId are read whatever the channel, since days and sessions follow level
    // and ad records alike. The sign is written in as a number, and the triggers behind the view
    // tell storing from removing by it.
    return x + ".game_id, " + x + ".player_id, " + x + ".channel, " + x + ".received_at, " + x + ".id, " +
           std::to_string(sign) + ", " + Extract(x, "$.eventAt") + ", " + Extract(x, "$.sessionId") + ", " +
           level("$.data.chapter") + ", " + level("$.data.level") + ", " + level("$.data.result") + ", " +
           level("$.data.hints") + ", " + level("$.data.skipped") + ", " + ad("$.adType") + ", " + ad("$.state") +
           ", " + ad("$.placement") + ", " + ad("$.revenue");
}

// The script is put together at the first call and kept until the program ends, so the pointer
// stays valid and callers must not free it. C++ makes the first run of a static initialiser
// thread-safe. The text holds many statements, so preparing it as a single one would run the first
// alone. Its plain CREATE statements fail if the tables are there already, so it can be applied to
// a database once.
const char* RollupSchema::SqliteStep() {
    static const std::string STEP = BuildSqliteStep();
    return STEP.c_str();
}

// rollup_apply_batch calls rollup_player_shares with -1 before it changes the player rows and with
// 1 afterwards; both go to scratch tables whose sums are then added to the counters. What did not
// change cancels: a day that stays active gives -1 + 1 = 0, and HAVING leaves out days with
// nothing but zeros. That order must stay, since the shares are read from the rows as they stand.
// The triggers catch errors in an EXCEPTION block, which undoes what the batch had changed in the
// roll-ups, while the stored or removed records stand.
const char* RollupSchema::PostgresStep() { return POSTGRES_STEP; }

// Games whose records the triggers leave out for now (a bulk load, counted
// afterwards by a rebuild in one pass per player instead of once per stored
// batch): the record triggers again, with that condition.
const char* RollupSchema::SqlitePauseStep() {
    // For a database that has had SqliteStep: the DROP lines fail if the record triggers are
    // missing. As there, the text is built once and kept.
    static const std::string STEP = [] {
        // Ends inside an open bracket: the caller adds NEW.game_id or OLD.game_id and closes it.
        // It is joined to SqliteIsObject's text with AND, so that text needs no brackets of its
        // own. A game is paused as long as its id has a row in the table.
        const std::string paused = " AND NOT EXISTS (SELECT 1 FROM rollup_paused WHERE game_id = ";
        // SQLite cannot alter a trigger, so both are dropped and made again. The new table is
        // empty, so counting goes on as before until a game's id is put in.
        std::string s =
            "CREATE TABLE rollup_paused (game_id INTEGER PRIMARY KEY);\n"
            "DROP TRIGGER rollup_record_added;\nDROP TRIGGER rollup_record_removed;\n";
        // The condition is needed at the entry alone: a paused game's record does not reach
        // rollup_raw, so the triggers behind it stay as SqliteStep made them.
        s += "CREATE TRIGGER rollup_record_added AFTER INSERT ON event_records WHEN NEW.valid <> 0 AND " +
             SqliteIsObject("NEW") + paused + "NEW.game_id)\nBEGIN\n  INSERT INTO rollup_raw SELECT " +
             SqliteRawColumns("NEW", 1) + ";\nEND;\n";
        // Removals pause along with storing. Otherwise deleting a record that came in during the
        // pause would take away from counters to which it had not been added.
        s += "CREATE TRIGGER rollup_record_removed AFTER DELETE ON event_records WHEN OLD.valid <> 0 AND " +
             SqliteIsObject("OLD") + paused + "OLD.game_id)\nBEGIN\n  INSERT INTO rollup_raw SELECT " +
             SqliteRawColumns("OLD", -1) + ";\nEND;\n";
        return s;
    }();
    return STEP.c_str();
}

// For a database that has had PostgresStep, whose rollup_apply_batch it calls. CREATE OR REPLACE
// keeps the function that the existing triggers point to and exchanges its body, so the triggers
// need not be made again.
const char* RollupSchema::PostgresPauseStep() {
    // The condition stands inside the query for the array, because one statement may store records
    // of several games: those of a paused game drop out and the others are counted. If all drop
    // out, the array is empty, rollup_batch stays empty and rollup_apply_batch returns before it
    // touches a counter. The error handling is written out again since the replacement takes the
    // place of the whole body.
    return R"SQL(
CREATE TABLE rollup_paused (game_id BIGINT PRIMARY KEY);
CREATE OR REPLACE FUNCTION rollup_records_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM rollup_apply_batch(ARRAY(SELECT a::event_records FROM rollup_added a
    WHERE NOT EXISTS (SELECT 1 FROM rollup_paused p WHERE p.game_id = a.game_id) ORDER BY a.id), 1);
  RETURN NULL;
EXCEPTION WHEN others THEN
  -- The roll-ups never refuse a record; a rebuild counts it again.
  RAISE WARNING 'roll-ups skipped a batch of stored event records: %', SQLERRM;
  RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION rollup_records_removed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM rollup_apply_batch(ARRAY(SELECT r::event_records FROM rollup_removed r
    WHERE NOT EXISTS (SELECT 1 FROM rollup_paused p WHERE p.game_id = r.game_id) ORDER BY r.id), -1);
  RETURN NULL;
EXCEPTION WHEN others THEN
  RAISE WARNING 'roll-ups skipped a batch of removed event records: %', SQLERRM;
  RETURN NULL;
END;
$$;
)SQL";
}

}  // namespace GameServer
