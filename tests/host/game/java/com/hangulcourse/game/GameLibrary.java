package com.hangulcourse.game;

// The game library's entry points. The GL thread starts the game, creates the surface, draws
// the frames, pauses and resumes it and lets the surface go; any thread may send touches (the
// actions of a motion event: 0 down, 1 up, 2 move, 3 cancel, 5 and 6 a further finger) and the
// back key.
public final class GameLibrary {
    private GameLibrary() {}

    // "" once started, else why not. `args` are the desktop program's options.
    public static native String nativeStart(Object assets, String dataDir, String[] args);
    public static native boolean nativeSurfaceCreated(int width, int height);
    // One frame; false once the game's run is over.
    public static native boolean nativeDrawFrame();
    public static native void nativePause();
    public static native void nativeResume();
    public static native void nativeSurfaceDestroyed();
    // The run's exit status.
    public static native int nativeStop();
    public static native void nativeTouch(int action, int id, float x, float y);
    public static native void nativeBack();
}
