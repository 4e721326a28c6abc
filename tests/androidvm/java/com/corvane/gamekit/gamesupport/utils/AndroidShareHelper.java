package com.corvane.gamekit.gamesupport.utils;

import com.corvane.testvm.Recorder;

public final class AndroidShareHelper {
    private AndroidShareHelper() {}

    public static void shareLinkToMessenger(String url) {
        Recorder.record("AndroidShareHelper.shareLinkToMessenger(" + url + ")");
    }

    public static void shareLinkToOthers(String url) {
        Recorder.record("AndroidShareHelper.shareLinkToOthers(" + url + ")");
    }
}
