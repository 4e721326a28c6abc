package com.corvane.testvm;

/** A callback interface of every result kind, for proxies. */
public interface Answers {
    boolean flag(boolean in);
    int number(int in);
    long wide(long in);
    double real(double in);
    String text(String in);
    Object same(Object in);
    void nothing();

    static void askKept() {
        askAll((Answers) Recorder.kept());
    }

    /** Calls each method of `answers` once, recording what came back. */
    static void askAll(Answers answers) {
        Recorder.record("flag " + answers.flag(true));
        Recorder.record("number " + answers.number(41));
        Recorder.record("wide " + answers.wide(1L << 40));
        Recorder.record("real " + answers.real(0.25));
        Recorder.record("text " + answers.text("h\u00e9"));
        Object mine = new StringBuilder("mine");
        Recorder.record("same " + (answers.same(mine) == mine));
        answers.nothing();
        Recorder.record("hash " + (answers.hashCode() == System.identityHashCode(answers)) + " equals "
                + answers.equals(answers));
    }
}
