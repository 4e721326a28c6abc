package android.os;

import com.corvane.testvm.Recorder;

public final class SystemClock {
    private SystemClock() {}

    public static long elapsedRealtime() {
        Recorder.record("SystemClock.elapsedRealtime() on " + Thread.currentThread().getName());
        return 86_399_999L;
    }
}
