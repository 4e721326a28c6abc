package com.google.android.gms.common;

import android.content.Context;
import com.corvane.testvm.Recorder;

public class GoogleApiAvailability {
    public static final int SERVICE_INVALID = 9;
    private static final GoogleApiAvailability instance = new GoogleApiAvailability();

    public static GoogleApiAvailability getInstance() {
        Recorder.record("GoogleApiAvailability.getInstance()");
        return instance;
    }

    public int isGooglePlayServicesAvailable(Context context) {
        Recorder.record("GoogleApiAvailability.isGooglePlayServicesAvailable(" + context.getClass().getName() + ")");
        return SERVICE_INVALID;
    }
}
