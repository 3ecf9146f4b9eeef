package com.hangulcourse.game.lacking;

// An activity of an older host: only the package id; every other method is missing.
public class AppActivity {
    private static final AppActivity running = new AppActivity();

    public static Object cppCall_logsth() { return running; }

    public String getPackageID() { return "old.host"; }

    // Another signature than the game asks for: as good as missing.
    public long getVersionCodeJni() { return 7L; }
}
