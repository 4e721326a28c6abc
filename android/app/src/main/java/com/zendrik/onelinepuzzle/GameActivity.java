package com.zendrik.onelinepuzzle;

import android.os.Bundle;
import android.system.ErrnoException;
import android.system.Os;
import android.util.Log;
import com.corvane.gamekit.gamesupport.utils.SupportContext;
import java.io.File;
import java.io.IOException;
import org.libsdl.app.SDLActivity;

/**
 * SDL's activity with the game's set-up: the support classes get the app's
 * context, and the content is unpacked into folders the game reads (it reads
 * files, not APK assets), named to it through the variables it looks at.
 */
public class GameActivity extends SDLActivity {
    private static final String TAG = "OneLinePuzzle";

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        SupportContext.set(getApplicationContext());
        try {
            File root = ContentUnpacker.unpack(this);
            Os.setenv("GAME_CONTENT_DIR", new File(root, "content").getPath(), true);
            Os.setenv("GAME_COOKED_DIR", new File(root, "cooked").getPath(), true);
            Os.setenv("GAME_DATA_DIR", new File(getFilesDir(), "data").getPath(), true);
        } catch (IOException | ErrnoException e) {
            Log.e(TAG, "content not unpacked: " + e);
        }
        super.onCreate(savedInstanceState);
    }

    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "SDL2_image", "SDL2_mixer", "SDL2_ttf", "main"};
    }
}
