package com.corvane.gamekit.gamesupport.utils;

import android.app.Activity;
import com.corvane.testvm.Recorder;

public final class NotchUtil {
    private NotchUtil() {}

    public static int hasDeviceNotch(Activity activity) {
        Recorder.record("NotchUtil.hasDeviceNotch(" + activity.getClass().getName() + ")");
        return 3;
    }
}
