package com.corvane.gamekit.gamesupport.utils;

import android.content.Context;
import android.content.pm.PackageManager;

/** Whether the social-network app and its messenger are installed. */
public final class AndroidHelper {
    static final String FACEBOOK = "com.facebook.katana";
    static final String MESSENGER = "com.facebook.orca";

    private AndroidHelper() {}

    public static boolean isFBInstalled() {
        return isInstalled(FACEBOOK);
    }

    public static boolean isFBMessengerInstalled() {
        return isInstalled(MESSENGER);
    }

    static boolean isInstalled(String packageName) {
        Context context = SupportContext.get();
        if (context == null) return false;
        try {
            context.getPackageManager().getPackageInfo(packageName, 0);
            return true;
        } catch (PackageManager.NameNotFoundException e) {
            return false;
        }
    }
}
