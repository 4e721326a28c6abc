package com.zendrik.onelinepuzzle;

import android.content.Context;
import android.content.pm.PackageInfo;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/** Copies the packed content out of the APK once per installed build. */
final class ContentUnpacker {
    private static final String[] ROOTS = {"content", "cooked"};

    private ContentUnpacker() {}

    /** The folder holding content/ and cooked/ of this build. */
    static File unpack(Context context) throws IOException {
        File root = new File(context.getFilesDir(), "game-" + buildStamp(context));
        File done = new File(root, ".unpacked");
        if (done.exists()) return root;
        deleteOthers(context.getFilesDir(), root.getName());
        AssetManager assets = context.getAssets();
        for (String top : ROOTS) copy(assets, top, new File(root, top));
        if (!done.createNewFile() && !done.exists()) throw new IOException("cannot mark " + root);
        return root;
    }

    private static String buildStamp(Context context) {
        try {
            PackageInfo info = context.getPackageManager().getPackageInfo(context.getPackageName(), 0);
            return Long.toString(info.lastUpdateTime);
        } catch (PackageManager.NameNotFoundException e) {
            return "0";
        }
    }

    private static void copy(AssetManager assets, String path, File target) throws IOException {
        String[] children = assets.list(path);
        if (children != null && children.length > 0) {
            if (!target.isDirectory() && !target.mkdirs()) throw new IOException("cannot make " + target);
            for (String child : children) copy(assets, path + "/" + child, new File(target, child));
            return;
        }
        try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(target)) {
            byte[] buffer = new byte[64 * 1024];
            for (int n; (n = in.read(buffer)) > 0;) out.write(buffer, 0, n);
        }
    }

    // Earlier builds' content is dead weight once this one is unpacked.
    private static void deleteOthers(File filesDir, String keep) {
        File[] entries = filesDir.listFiles();
        if (entries == null) return;
        for (File entry : entries) {
            if (entry.getName().startsWith("game-") && !entry.getName().equals(keep)) deleteTree(entry);
        }
    }

    private static void deleteTree(File file) {
        File[] children = file.listFiles();
        if (children != null) for (File child : children) deleteTree(child);
        //noinspection ResultOfMethodCallIgnored
        file.delete();
    }
}
