package com.corvane.gamekit.gamesupport.utils;

import android.app.Activity;
import android.os.Build;
import android.view.View;
import android.view.WindowInsets;

/** 1 when the screen has a cutout (a notch), else 0. */
public final class NotchUtil {
    private NotchUtil() {}

    public static int hasDeviceNotch(Activity activity) {
        if (activity == null || Build.VERSION.SDK_INT < Build.VERSION_CODES.P) return 0;
        View decor = activity.getWindow().getDecorView();
        WindowInsets insets = decor.getRootWindowInsets();
        return insets != null && insets.getDisplayCutout() != null ? 1 : 0;
    }
}
