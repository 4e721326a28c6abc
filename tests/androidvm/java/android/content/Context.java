package android.content;

/** Android's Context as far as the bridge reaches it: the app's class loader. */
public abstract class Context {
    public ClassLoader getClassLoader() {
        return getClass().getClassLoader();
    }
}
