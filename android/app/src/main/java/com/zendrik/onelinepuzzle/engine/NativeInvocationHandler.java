package com.zendrik.onelinepuzzle.engine;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

/**
 * Carries every call on a proxy to the native handler that {@code handle} names
 * (the game's Android bridge registers {@link #nativeInvoke}). Object's own
 * methods stay in Java, since proxies end up in hash maps and log lines.
 */
public final class NativeInvocationHandler implements InvocationHandler {
    private final long handle;

    public NativeInvocationHandler(long handle) {
        this.handle = handle;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "hashCode": return System.identityHashCode(proxy);
                case "equals": return proxy == args[0];
                default: return "NativeInvocationHandler#" + handle;
            }
        }
        Object answer = nativeInvoke(handle, method.getName(), args == null ? new Object[0] : args);
        return fit(method.getReturnType(), answer);
    }

    /** The native answer as the method's declared result; its zero value when it does not fit. */
    private static Object fit(Class<?> type, Object answer) {
        if (type == void.class) return null;
        if (!type.isPrimitive()) return type.isInstance(answer) ? answer : null;
        if (type == boolean.class) return answer instanceof Boolean ? answer : Boolean.FALSE;
        if (type == char.class) return answer instanceof Character ? answer : (char) 0;
        Number number = answer instanceof Number ? (Number) answer : 0;
        if (type == int.class) return number.intValue();
        if (type == long.class) return number.longValue();
        if (type == double.class) return number.doubleValue();
        if (type == float.class) return number.floatValue();
        if (type == short.class) return number.shortValue();
        return number.byteValue();
    }

    private static native Object nativeInvoke(long handle, String method, Object[] args);
}
