package com.hangulcourse.game;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

// Plays the part of the host activity around the game library, with a phone's threads: a GL
// thread that owns the surface and draws a frame 60 times a second (or as fast as the game
// goes: it steps the game by a fixed 1/60 s either way), and a UI thread that sends touches, the
// back key and the activity's pause and resume. Its host methods are AppActivity's.
//
// What the UI thread does comes from a script, one action a line, before a frame:
//   FRAME down X Y [ID]   FRAME move X Y [ID]   FRAME up X Y [ID]   (surface pixels, y down)
//   FRAME back
//   FRAME pause MILLIS    the activity goes to the background for that long, and comes back
// The GL thread hands the UI thread what is due before a frame and draws it once the UI thread
// is done, so that a run repeats; while it waits it runs what the UI thread queues for it (a
// phone's GLSurfaceView.queueEvent), as pause and resume are.
public final class GameHost {
    private GameHost() {}

    private static final class Action {
        final String[] words;
        Action(String line) { words = line.trim().split("\\s+"); }
    }

    private final BlockingQueue<Runnable> uiQueue = new LinkedBlockingQueue<>();
    private final BlockingQueue<Runnable> glQueue = new LinkedBlockingQueue<>();
    private volatile Thread glThread;
    private volatile Thread uiThread;
    private final StringBuilder report = new StringBuilder();
    private int touchesSent;  // UI thread

    // The run's report: "frames N", "touches N", "pauses N", "status S", "error E".
    public static String play(String assets, String dataDir, String[] args, int width, int height,
                              String script, boolean paced) throws InterruptedException {
        GameHost host = new GameHost();
        return host.run(assets, dataDir, args, width, height, parse(script), paced);
    }

    private static Map<Integer, List<Action>> parse(String script) {
        Map<Integer, List<Action>> byFrame = new TreeMap<>();
        for (String line : script.split("\n")) {
            if (line.trim().isEmpty()) continue;
            Action action = new Action(line);
            byFrame.computeIfAbsent(Integer.parseInt(action.words[0]), f -> new ArrayList<>())
                .add(action);
        }
        return byFrame;
    }

    private void onGlThread(String what) {
        if (Thread.currentThread() != glThread) throw new IllegalStateException(what + " off the GL thread");
    }

    private void onUiThread(String what) {
        if (Thread.currentThread() != uiThread) throw new IllegalStateException(what + " off the UI thread");
    }

    private String run(String assets, String dataDir, String[] args, int width, int height,
                       Map<Integer, List<Action>> script, boolean paced)
        throws InterruptedException {
        AppActivity.loadGame();
        uiThread = new Thread(() -> {
            try {
                while (true) {
                    Runnable r = uiQueue.take();
                    r.run();
                }
            } catch (InterruptedException e) {
                // the activity is finishing
            }
        }, "UIThread");
        final int[] frames = {0};
        final int[] pauses = {0};
        final String[] outcome = {""};
        glThread = new Thread(() -> {
            String error = GameLibrary.nativeStart(new AssetFolder(assets), dataDir, args);
            if (!error.isEmpty()) {
                outcome[0] = "error " + error;
                return;
            }
            if (!GameLibrary.nativeSurfaceCreated(width, height)) {
                outcome[0] = "error the game did not launch";
            }
            long next = System.nanoTime();
            for (int frame = 0; outcome[0].isEmpty(); ++frame) {
                List<Action> due = script.remove(frame);
                if (due != null) pauses[0] += handToUi(due);
                onGlThread("drawFrame");
                if (!GameLibrary.nativeDrawFrame()) break;
                ++frames[0];
                if (paced) {
                    next += 1_000_000_000L / 60;
                    long wait = next - System.nanoTime();
                    if (wait > 0) sleep(wait);
                }
            }
            GameLibrary.nativeSurfaceDestroyed();
            int status = GameLibrary.nativeStop();
            if (outcome[0].isEmpty()) outcome[0] = "status " + status;
        }, "GLThread");
        uiThread.start();
        glThread.start();
        glThread.join();
        uiThread.interrupt();
        uiThread.join();
        report.append("frames ").append(frames[0]).append('\n');
        report.append("touches ").append(touchesSent).append('\n');
        report.append("pauses ").append(pauses[0]).append('\n');
        report.append(outcome[0]).append('\n');
        return report.toString();
    }

    private static void sleep(long nanos) {
        try {
            TimeUnit.NANOSECONDS.sleep(nanos);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // GL thread: the UI thread does the actions; meanwhile the GL thread runs what it queues.
    private int handToUi(List<Action> due) {
        CountDownLatch done = new CountDownLatch(1);
        int[] pauses = {0};
        uiQueue.add(() -> {
            for (Action a : due) pauses[0] += perform(a);
            done.countDown();
        });
        try {
            while (done.getCount() > 0) {
                Runnable r = glQueue.poll(5, TimeUnit.MILLISECONDS);
                if (r != null) r.run();
            }
            for (Runnable r; (r = glQueue.poll()) != null;) r.run();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return pauses[0];
    }

    // UI thread: queues `r` for the GL thread and waits until it has run.
    private void queueEventAndWait(Runnable r) {
        CountDownLatch ran = new CountDownLatch(1);
        glQueue.add(() -> {
            r.run();
            ran.countDown();
        });
        try {
            ran.await();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private int perform(Action a) {
        onUiThread(a.words[1]);
        switch (a.words[1]) {
            case "down": touch(0, a); return 0;
            case "up": touch(1, a); return 0;
            case "move": touch(2, a); return 0;
            case "back":
                GameLibrary.nativeBack();
                return 0;
            case "pause":
                // onPause: the GL thread pauses the game and stops drawing; onResume: it
                // resumes it and the activity tells the game it is back.
                queueEventAndWait(GameLibrary::nativePause);
                sleep(TimeUnit.MILLISECONDS.toNanos(Long.parseLong(a.words[2])));
                queueEventAndWait(() -> {
                    GameLibrary.nativeResume();
                    AppActivity.resume();
                });
                return 1;
            default:
                throw new IllegalArgumentException("unknown action " + a.words[1]);
        }
    }

    private void touch(int action, Action a) {
        int id = a.words.length > 4 ? Integer.parseInt(a.words[4]) : 0;
        GameLibrary.nativeTouch(action, id, Float.parseFloat(a.words[2]), Float.parseFloat(a.words[3]));
        ++touchesSent;
    }
}
