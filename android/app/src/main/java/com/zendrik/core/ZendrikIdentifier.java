package com.zendrik.core;

import android.content.Context;
import android.content.SharedPreferences;
import com.corvane.gamekit.gamesupport.utils.SupportContext;
import java.util.UUID;

/** The device identifier: made once per install and kept in the app's preferences. */
public final class ZendrikIdentifier {
    public interface IdentifierListener {
        void onDeviceIdSuccess(String deviceId);
    }

    private static final String PREFERENCES = "zendrik_identifier";
    private static final String KEY = "device_id";
    private static final ZendrikIdentifier instance = new ZendrikIdentifier();

    private ZendrikIdentifier() {}

    public static ZendrikIdentifier getInstance() {
        return instance;
    }

    public synchronized String getDeviceIdSync() {
        Context context = SupportContext.getApplicationContext();
        if (context == null) return null;
        SharedPreferences preferences = context.getSharedPreferences(PREFERENCES, Context.MODE_PRIVATE);
        String id = preferences.getString(KEY, null);
        if (id == null) {
            id = UUID.randomUUID().toString();
            preferences.edit().putString(KEY, id).apply();
        }
        return id;
    }

    /** Answers on a thread of its own. */
    public void getDeviceId(IdentifierListener listener) {
        new Thread(() -> listener.onDeviceIdSuccess(getDeviceIdSync()), "ZendrikIdentifier").start();
    }
}
