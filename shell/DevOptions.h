#pragma once

/// Developer options of this run (the app's --dev): players never see them.
class DevOptions {
public:
    static bool Enabled() { return enabled; }
    static void SetEnabled(bool value) { enabled = value; }

private:
    static inline bool enabled = false;
};
