package com.corvane.testvm;

import java.util.ArrayList;
import java.util.List;

/** What the stand-ins were called with, one line a call, read by the C++ tests. */
public final class Recorder {
    private static final List<String> lines = new ArrayList<>();

    private Recorder() {}

    public static synchronized void record(String line) {
        lines.add(line);
    }

    /** Every line since the last drain, joined by newlines; the record is then empty. */
    public static synchronized String drain() {
        String all = String.join("\n", lines);
        lines.clear();
        return all;
    }

    public static int liveThreadsNamed(String name) {
        int count = 0;
        for (Thread thread : Thread.getAllStackTraces().keySet()) {
            if (thread.getName().equals(name)) count++;
        }
        return count;
    }

    private static Object kept;

    /** Holds `object` for Java's side alone, past the bridge that made it. */
    public static synchronized void keep(Object object) {
        kept = object;
    }

    public static synchronized Object kept() {
        return kept;
    }
}
