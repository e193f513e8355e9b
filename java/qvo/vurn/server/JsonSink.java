package qvo.vurn.server;

import java.io.IOException;
import java.io.OutputStream;

/**
 * UTF-8 JSON text in a growing byte array: values decoded from a code page
 * through its table (or as hex of their bytes), without a String between.
 */
final class JsonSink {
    private static final byte[] HEX = "0123456789abcdef".getBytes(java.nio.charset.StandardCharsets.US_ASCII);

    /** Bytes that stand in a JSON string as they are. */
    private static final boolean[] PLAIN = new boolean[256];

    static {
        for (int c = 0x20; c < 0x80; ++c) PLAIN[c] = c != '"' && c != '\\';
    }

    byte[] bytes = new byte[1 << 12];
    int length;
    /** The UTF-8 bytes of each byte 0x80 to 0xFF in the code page. */
    final byte[][] upper;
    final boolean hex;

    JsonSink(byte[][] upper, boolean hex) {
        this.upper = upper;
        this.hex = hex;
    }

    private void room(int n) {
        if (length + n > bytes.length) bytes = java.util.Arrays.copyOf(bytes, Math.max(2 * bytes.length, length + n));
    }

    void put(char c) {
        room(1);
        bytes[length++] = (byte) c;
    }

    /** ASCII text of this program, as it stands. */
    void ascii(String s) {
        room(s.length());
        for (int i = 0; i < s.length(); ++i) bytes[length++] = (byte) s.charAt(i);
    }

    /** A JSON string of the bytes, decoded or as hex. */
    void value(byte[] v, boolean asHex) {
        if (asHex) {
            room(2 * v.length + 2);
            bytes[length++] = '"';
            for (byte b : v) {
                bytes[length++] = HEX[(b >> 4) & 15];
                bytes[length++] = HEX[b & 15];
            }
            bytes[length++] = '"';
            return;
        }
        room(6 * v.length + 2);  // the longest a byte becomes: a control character escaped in six
        bytes[length++] = '"';
        int i = 0;
        while (i < v.length) {
            // Runs of plain text in one piece: most values are nothing else.
            int run = i;
            while (run < v.length && PLAIN[v[run] & 0xFF]) ++run;
            System.arraycopy(v, i, bytes, length, run - i);
            length += run - i;
            if (run == v.length) break;
            int c = v[run] & 0xFF;
            if (c >= 0x80) {
                byte[] u = upper[c - 0x80];
                System.arraycopy(u, 0, bytes, length, u.length);
                length += u.length;
            } else if (c == '"' || c == '\\') {
                bytes[length++] = '\\';
                bytes[length++] = (byte) c;
            } else {
                bytes[length++] = '\\';
                bytes[length++] = 'u';
                bytes[length++] = '0';
                bytes[length++] = '0';
                bytes[length++] = HEX[c >> 4];
                bytes[length++] = HEX[c & 15];
            }
            i = run + 1;
        }
        bytes[length++] = '"';
    }

    void writeTo(OutputStream out) throws IOException {
        out.write(bytes, 0, length);
        length = 0;
    }
}
