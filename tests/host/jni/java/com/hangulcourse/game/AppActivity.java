package com.hangulcourse.game;

import java.lang.ref.WeakReference;

// Stands in for the host activity: records every call the game makes, answers what the test
// chose, and calls the game's native entry point on request.
public class AppActivity {
    private static final AppActivity running = new AppActivity();
    private static final StringBuilder calls = new StringBuilder();

    private static boolean wifi;
    private static boolean network;
    private static int versionCode;
    private static String packageId = "";
    private static boolean noActivity;
    private static boolean throwing;
    // The last string that crossed the bridge, to see whether the game still holds it.
    private static WeakReference<String> lastString = new WeakReference<>(null);

    public static void answer(boolean wifiOn, boolean networkUp, int version, String pkg) {
        wifi = wifiOn;
        network = networkUp;
        versionCode = version;
        packageId = pkg;
    }

    // cppCall_logsth gives null instead of the activity.
    public static void setNoActivity(boolean value) { noActivity = value; }

    // Every host method throws.
    public static void setThrowing(boolean value) { throwing = value; }

    // "name" or "name(arg)", one call a line, and forgets them.
    public static String takeCalls() {
        String text = calls.toString();
        calls.setLength(0);
        return text;
    }

    // True once nothing holds the last string that crossed the bridge.
    public static boolean lastStringCollected() {
        for (int i = 0; i < 5 && lastString.get() != null; ++i) System.gc();
        return lastString.get() == null;
    }

    public static Object cppCall_logsth() { return noActivity ? null : running; }

    private static void record(String name, String arg) {
        if (throwing) throw new IllegalStateException(name);
        if (arg != null) lastString = new WeakReference<>(arg);
        calls.append(arg == null ? name : name + "(" + arg + ")").append('\n');
    }

    public boolean isWifiConnectedJNI() { record("isWifiConnectedJNI", null); return wifi; }
    public boolean isNetWorkConnectedJNI() { record("isNetWorkConnectedJNI", null); return network; }
    public int getVersionCodeJni() { record("getVersionCodeJni", null); return versionCode; }
    public String getPackageID() {
        record("getPackageID", null);
        String id = new String(packageId);
        lastString = new WeakReference<>(id);
        return id;
    }
    public void showWebViewJNI(String url) { record("showWebViewJNI", url); }
    public void moveWebView(String url) { record("moveWebView", url); }
    public void moveAppStoreJNI(String target) { record("moveAppStoreJNI", target); }
    public void moveYoutubeJni(String link) { record("moveYoutubeJni", link); }
    public void forceUpdateAppJNI() { record("forceUpdateAppJNI", null); }

    // The game links into the test program itself, which the JVM finds as a built-in library.
    public static void loadGame() { System.loadLibrary("hangul"); }

    private native void nativeOnResumeCallback();

    // What the activity does when it comes back to the front.
    public static void resume() { running.nativeOnResumeCallback(); }
}
