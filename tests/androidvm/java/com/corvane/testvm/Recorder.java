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

    static String thread() {
        return Thread.currentThread().getName();
    }
}
