#include "server/storage/PostgresSchema.h"

#include "server/storage/RollupSchema.h"

namespace GameServer {

const std::vector<PostgresMigration>& PostgresMigrations() {
    static const std::vector<PostgresMigration> MIGRATIONS = {
        {1, "games, boards, players and their secrets, scores, remote configuration", R"SQL(
CREATE TABLE games (
  id BIGSERIAL PRIMARY KEY,
  package_id TEXT NOT NULL UNIQUE
);
CREATE TABLE boards (
  game_id BIGINT NOT NULL REFERENCES games(id) ON DELETE CASCADE,
  number INTEGER NOT NULL,
  period_seconds BIGINT NOT NULL,
  period_anchor BIGINT NOT NULL,
  PRIMARY KEY (game_id, number)
);
CREATE TABLE players (
  id BIGSERIAL PRIMARY KEY,
  game_id BIGINT NOT NULL REFERENCES games(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  advertising_id TEXT NOT NULL DEFAULT '',
  device_id TEXT NOT NULL,
  device_json TEXT NOT NULL DEFAULT '{}',
  created_at BIGINT NOT NULL
);
CREATE INDEX players_game ON players (game_id);
CREATE TABLE player_secrets (
  game_id BIGINT NOT NULL,
  secret_hash TEXT NOT NULL,
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  PRIMARY KEY (game_id, secret_hash)
);
CREATE INDEX player_secrets_player ON player_secrets (player_id);
CREATE TABLE scores (
  game_id BIGINT NOT NULL,
  board INTEGER NOT NULL,
  bucket TEXT NOT NULL,
  class INTEGER,
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  score BIGINT NOT NULL,
  metadata TEXT NOT NULL DEFAULT '',
  reached_at BIGINT NOT NULL,
  CONSTRAINT scores_entry UNIQUE NULLS NOT DISTINCT (game_id, board, bucket, class, player_id)
);
CREATE INDEX scores_player ON scores (player_id);
CREATE TABLE remote_config (
  game_id BIGINT NOT NULL REFERENCES games(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (game_id, key)
);
)SQL"},
        {2, "countries and avatars, friend links, account bindings", R"SQL(
ALTER TABLE players ADD COLUMN country_code TEXT NOT NULL DEFAULT '';
ALTER TABLE players ADD COLUMN avatar_url TEXT NOT NULL DEFAULT '';
CREATE INDEX players_country ON players (game_id, country_code);
CREATE TABLE friends (
  game_id BIGINT NOT NULL,
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  friend_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  PRIMARY KEY (game_id, player_id, friend_id)
);
CREATE INDEX friends_friend ON friends (friend_id);
CREATE TABLE bindings (
  game_id BIGINT NOT NULL,
  provider TEXT NOT NULL,
  account_id TEXT NOT NULL,
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  login_token_hash TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (game_id, provider, account_id)
);
CREATE INDEX bindings_player ON bindings (player_id);
)SQL"},
        {3, "event-log records, one per (game, player, content hash)", R"SQL(
CREATE TABLE event_records (
  id BIGSERIAL PRIMARY KEY,
  game_id BIGINT NOT NULL,
  player_id BIGINT NOT NULL,
  channel TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  body TEXT NOT NULL,
  valid BOOLEAN NOT NULL,
  received_at BIGINT NOT NULL,
  CONSTRAINT event_records_identity UNIQUE (game_id, player_id, content_hash)
);
)SQL"},
        // A per-game counter of country changes, kept by a trigger so that any
        // writer of the column (the operator tool, plain SQL) moves it and every
        // server sharing the database reloads its country lists.
        {4, "a counter of country changes per game", R"SQL(
CREATE TABLE country_versions (game_id BIGINT PRIMARY KEY, version BIGINT NOT NULL);
CREATE FUNCTION bump_country_version() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO country_versions (game_id, version) VALUES (NEW.game_id, 1)
    ON CONFLICT (game_id) DO UPDATE SET version = country_versions.version + 1;
  RETURN NEW;
END;
$$;
CREATE TRIGGER players_country_changed AFTER UPDATE OF country_code ON players
  FOR EACH ROW WHEN (OLD.country_code IS DISTINCT FROM NEW.country_code)
  EXECUTE FUNCTION bump_country_version();
)SQL"},
        // Servers keep players, secrets, scores and boards in memory while
        // nothing changed them: any writer of those tables (another server,
        // the operator tool, plain SQL) tells every listening server at commit.
        {5, "a notification on every change of what servers keep in memory", R"SQL(
CREATE FUNCTION notify_kept_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('gameserver_changes', '');
  RETURN NULL;
END;
$$;
CREATE TRIGGER players_kept_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON players
  FOR EACH STATEMENT EXECUTE FUNCTION notify_kept_change();
CREATE TRIGGER player_secrets_kept_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON player_secrets
  FOR EACH STATEMENT EXECUTE FUNCTION notify_kept_change();
CREATE TRIGGER scores_kept_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON scores
  FOR EACH STATEMENT EXECUTE FUNCTION notify_kept_change();
CREATE TRIGGER boards_kept_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON boards
  FOR EACH STATEMENT EXECUTE FUNCTION notify_kept_change();
)SQL"},
        // Deletions recorded (who and when) so a restored backup can be
        // cleaned again; event records by player (exports) and by age (retention).
        {6, "deletions recorded; event records by player and by age", R"SQL(
CREATE TABLE deletions (
  id BIGSERIAL PRIMARY KEY,
  game_id BIGINT NOT NULL,
  player_id BIGINT NOT NULL,
  deleted_at BIGINT NOT NULL
);
CREATE INDEX event_records_player ON event_records (game_id, player_id, id);
CREATE INDEX event_records_received ON event_records (received_at);
)SQL"},
        {7, "facts about the server kept with the data", R"SQL(
CREATE TABLE server_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)SQL"},
        // Login tokens per device log-in, so each device can log out with its own.
        {8, "login tokens per device log-in", R"SQL(
CREATE TABLE login_tokens (
  id BIGSERIAL PRIMARY KEY,
  game_id BIGINT NOT NULL,
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL,
  UNIQUE (game_id, player_id, token_hash)
);
INSERT INTO login_tokens (game_id, player_id, token_hash)
  SELECT game_id, player_id, login_token_hash FROM bindings WHERE login_token_hash <> ''
  ON CONFLICT DO NOTHING;
)SQL"},
        // The operator console: operators with their password hashes, their
        // sessions (the token's hash only), the audit of every operator
        // action; and the indexes its player search reads.
        {9, "console operators, sessions and audit; player search indexes", R"SQL(
CREATE TABLE operators (
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  disabled BOOLEAN NOT NULL DEFAULT FALSE
);
CREATE TABLE operator_sessions (
  token_hash TEXT PRIMARY KEY,
  operator_id BIGINT NOT NULL REFERENCES operators(id) ON DELETE CASCADE,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  last_seen_at BIGINT NOT NULL
);
CREATE INDEX operator_sessions_operator ON operator_sessions (operator_id);
CREATE TABLE audit_log (
  id BIGSERIAL PRIMARY KEY,
  at BIGINT NOT NULL,
  operator TEXT NOT NULL,
  action TEXT NOT NULL,
  game_id BIGINT,
  target TEXT NOT NULL DEFAULT '',
  old_value TEXT,
  new_value TEXT,
  outcome TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT ''
);
CREATE INDEX audit_log_at ON audit_log (at);
CREATE INDEX players_name ON players (game_id, lower(name));
CREATE INDEX players_device ON players (game_id, device_id);
CREATE INDEX bindings_account ON bindings (game_id, account_id);
)SQL"},
        // The console's roll-ups of the event log, kept by triggers on every
        // insert and delete of a record.
        {10, "console roll-ups of the event log", RollupSchema::PostgresStep()},
        // Each score list in rank order (score descending, then who reached it
        // first), so a list's top, a player's rank and each period's winner are
        // index walks for the console, never a sort of the list.
        {11, "score lists in rank order", R"SQL(
CREATE INDEX IF NOT EXISTS scores_rank ON scores (game_id, board, bucket, class, score DESC, reached_at, player_id);
)SQL"},
        // A bulk load (the synthetic seed) pauses one game's roll-up upkeep and
        // counts the game afterwards, each player once.
        {12, "a bulk load pauses one game's roll-up upkeep", RollupSchema::PostgresPauseStep()},
        // Win times with their counts in the index, so a chapter's medians
        // are read from the index alone (SQLite's table is its own index).
        {13, "win times read from the index alone", R"SQL(
CREATE INDEX rollup_win_times_counts ON rollup_win_times (game_id, chapter, level, seconds) INCLUDE (players);
)SQL"},
    };
    return MIGRATIONS;
}

}  // namespace GameServer
