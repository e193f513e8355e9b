package qvo.vurn.server;

import java.util.AbstractMap;
import java.util.AbstractSet;
import java.util.Iterator;
import java.util.Map;
import java.util.NoSuchElementException;
import java.util.Set;

/**
 * The fields of a report in their order: a few entries, so two arrays and a
 * scan serve better than a hash table. Read-only to the outside.
 */
final class FieldMap extends AbstractMap<String, byte[]> {
    private String[] keys;
    private byte[][] values;
    private int size;

    FieldMap(int capacity) {
        keys = new String[capacity];
        values = new byte[capacity][];
    }

    /** Appends a field; the opener never gives a key twice. */
    void add(String key, byte[] value) {
        if (size == keys.length) {
            keys = java.util.Arrays.copyOf(keys, 2 * size + 1);
            values = java.util.Arrays.copyOf(values, 2 * size + 1);
        }
        keys[size] = key;
        values[size++] = value;
    }

    void reset() {
        java.util.Arrays.fill(keys, 0, size, null);
        java.util.Arrays.fill(values, 0, size, null);
        size = 0;
    }

    @Override
    public int size() {
        return size;
    }

    @Override
    public byte[] get(Object key) {
        for (int i = 0; i < size; ++i) {
            if (keys[i].equals(key)) return values[i];
        }
        return null;
    }

    @Override
    public boolean containsKey(Object key) {
        return get(key) != null;
    }

    String keyAt(int i) {
        return keys[i];
    }

    byte[] valueAt(int i) {
        return values[i];
    }

    @Override
    public Set<Map.Entry<String, byte[]>> entrySet() {
        return new AbstractSet<Map.Entry<String, byte[]>>() {
            @Override
            public int size() {
                return size;
            }

            @Override
            public Iterator<Map.Entry<String, byte[]>> iterator() {
                return new Iterator<Map.Entry<String, byte[]>>() {
                    private int next;

                    @Override
                    public boolean hasNext() {
                        return next < size;
                    }

                    @Override
                    public Map.Entry<String, byte[]> next() {
                        if (next >= size) throw new NoSuchElementException();
                        int i = next++;
                        return new AbstractMap.SimpleImmutableEntry<>(keys[i], values[i]);
                    }
                };
            }
        };
    }
}
