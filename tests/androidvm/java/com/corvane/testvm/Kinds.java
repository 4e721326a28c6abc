package com.corvane.testvm;

/** One method per result kind, static and instance, and the ways a call fails. */
public final class Kinds {
    private final int base;

    public Kinds(int base) {
        this.base = base;
    }

    public static boolean not(boolean value) { return !value; }
    public static int twice(int value) { return 2 * value; }
    public static long plusOne(long value) { return value + 1; }
    public static double half(double value) { return value / 2; }
    public static String echo(String value) { return value; }
    public static Object same(Object value) { return value; }
    public static String nullText() { return null; }
    public static Object nullObject() { return null; }
    public static Kinds make(int base) { return new Kinds(base); }

    public static void note(String text, int number, long wide, double real, boolean flag, Object nothing) {
        Recorder.record("note " + text + " " + number + " " + wide + " " + real + " " + flag + " " + nothing);
    }

    /** The text's UTF-16 units and code points as Java counts them. */
    public static String measure(String text) {
        return text.length() + "/" + text.codePointCount(0, text.length());
    }

    public static int boom() { throw new IllegalStateException("boom"); }

    public boolean positive() { return base > 0; }
    public int base() { return base; }
    public long square() { return (long) base * base; }
    public double third() { return base / 3.0; }
    public String text() { return "base " + base; }
    public Kinds next() { return new Kinds(base + 1); }
    public void remember(String what) { Recorder.record("remember " + base + " " + what); }
}
