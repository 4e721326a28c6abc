package com.corvane.gamekit.gamesupport.utils;

import android.content.Context;

/** The app's context for the support classes, whose methods the game calls without one. */
public final class SupportContext {
    private static volatile Context context;

    private SupportContext() {}

    public static void set(Context applicationContext) {
        context = applicationContext;
    }

    static Context get() {
        return context;
    }

    /** For the maker's other plugins, outside this package. */
    public static Context getApplicationContext() {
        return context;
    }
}
