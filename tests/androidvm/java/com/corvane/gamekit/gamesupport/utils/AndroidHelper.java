package com.corvane.gamekit.gamesupport.utils;

import com.corvane.testvm.Recorder;

public final class AndroidHelper {
    private AndroidHelper() {}

    public static boolean isFBInstalled() {
        Recorder.record("AndroidHelper.isFBInstalled()");
        return true;
    }

    public static boolean isFBMessengerInstalled() {
        Recorder.record("AndroidHelper.isFBMessengerInstalled()");
        return true;
    }
}
