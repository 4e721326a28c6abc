package com.corvane.gamekit.gamesupport.utils;

import android.content.ActivityNotFoundException;
import android.content.Context;
import android.content.Intent;
import android.util.Log;

/** Shares a link through the messenger app, or through whatever app the player picks. */
public final class AndroidShareHelper {
    private static final String TAG = "AndroidShareHelper";

    private AndroidShareHelper() {}

    public static void shareLinkToMessenger(String url) {
        Intent send = textIntent(url).setPackage(AndroidHelper.MESSENGER);
        start(send);
    }

    public static void shareLinkToOthers(String url) {
        start(Intent.createChooser(textIntent(url), null));
    }

    private static Intent textIntent(String url) {
        return new Intent(Intent.ACTION_SEND).setType("text/plain").putExtra(Intent.EXTRA_TEXT, url);
    }

    private static void start(Intent intent) {
        Context context = SupportContext.get();
        if (context == null) return;
        try {
            context.startActivity(intent.addFlags(Intent.FLAG_ACTIVITY_NEW_TASK));
        } catch (ActivityNotFoundException e) {
            Log.w(TAG, "nothing to share with: " + e.getMessage());
        }
    }
}
