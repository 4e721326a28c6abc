#pragma once

/// The logging process of the crash test: `--server-log-writer DATA_DIR PREFIX`
/// loads the ad channel, prints "ready", then logs ad records with ids
/// PREFIX-0, PREFIX-1, ... and prints "ack <id>" on stdout once the file
/// holds that record, until killed.
int RunServerLogWriter(int argc, char** argv);
