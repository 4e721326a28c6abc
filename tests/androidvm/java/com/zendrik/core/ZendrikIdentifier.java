package com.zendrik.core;

import com.corvane.testvm.Recorder;

public final class ZendrikIdentifier {
    public interface IdentifierListener {
        void onDeviceIdSuccess(String deviceId);
    }

    public static final String DEVICE_ID = "dev-42-\u00e9\ud83d\ude00";
    private static final ZendrikIdentifier instance = new ZendrikIdentifier();

    private ZendrikIdentifier() {}

    public static ZendrikIdentifier getInstance() {
        Recorder.record("ZendrikIdentifier.getInstance()");
        return instance;
    }

    public String getDeviceIdSync() {
        Recorder.record("ZendrikIdentifier.getDeviceIdSync()");
        return DEVICE_ID;
    }

    /** Answers on the calling thread. */
    public void getDeviceId(IdentifierListener listener) {
        listener.onDeviceIdSuccess(DEVICE_ID);
    }

    /** Answers on a Java thread of its own, named `threadName`; returns once it has. */
    public void getDeviceIdOnThread(IdentifierListener listener, String threadName) throws InterruptedException {
        Thread thread = new Thread(() -> listener.onDeviceIdSuccess(DEVICE_ID), threadName);
        thread.start();
        thread.join();
    }
}
