package com.hangulcourse.game;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.stream.Stream;

// Serves the built asset folder to the game as a phone serves its packaged assets. Any thread.
public final class AssetFolder {
    private final Path root;

    public AssetFolder(String root) { this.root = Paths.get(root); }

    private Path at(String name) {
        try {
            return name.isEmpty() ? root : root.resolve(name);
        } catch (InvalidPathException e) {
            return null;
        }
    }

    // Bytes; -1 no such file; -2 there, but no regular file.
    public long size(String name) {
        Path path = at(name);
        if (path == null || !Files.exists(path)) return -1;
        if (!Files.isRegularFile(path)) return -2;
        try {
            return Files.size(path);
        } catch (IOException e) {
            return -1;
        }
    }

    public byte[] read(String name) {
        Path path = at(name);
        if (path == null) return null;
        try {
            return Files.readAllBytes(path);
        } catch (IOException | OutOfMemoryError e) {
            return null;
        }
    }

    // Its regular files and its subfolders, which end in '/'; null when `folder` is none.
    public String[] list(String folder) {
        Path dir = at(folder);
        if (dir == null || !Files.isDirectory(dir)) return null;
        try (Stream<Path> entries = Files.list(dir)) {
            return entries
                .filter(p -> Files.isRegularFile(p) || Files.isDirectory(p))
                .map(p -> p.getFileName().toString() + (Files.isDirectory(p) ? "/" : ""))
                .toArray(String[]::new);
        } catch (IOException e) {
            return null;
        }
    }
}
