package qvo.vurn.server;

import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;

/**
 * The four settings a server needs: the seal's marker and IV, the report's
 * key and the host record's key, which must equal those the stations'
 * library was built with. Read from a settings file by {@link #parse}: one
 * "name = value" a line, '#' starts a comment line. The station-only
 * settings may be present and are then checked for their form. Error
 * messages name the setting or line, never a value.
 */
public final class ServerSettings {
    final byte[] sealMarker;
    final byte[] sealIv;
    final byte[] reportKey;
    final byte[] hostKey;

    /**
     * The longest key: the most that the JDK's Blowfish takes (the C++
     * opener's OpenSSL would take 72), so that every key one opener takes
     * the other takes too.
     */
    public static final int MAX_KEY_BYTES = 56;

    /**
     * Settings from their bytes.
     *
     * @param sealMarker the 4 marker bytes, in written order
     * @param sealIv the 8 IV bytes, in written order
     * @param reportKey the report's key text as bytes, 1 to {@value #MAX_KEY_BYTES} (the station's has 7)
     * @param hostKey the host record's key text as bytes, 1 to {@value #MAX_KEY_BYTES} (the station's has 4)
     * @throws IllegalArgumentException when a length is not so
     */
    public ServerSettings(byte[] sealMarker, byte[] sealIv, byte[] reportKey, byte[] hostKey) {
        if (sealMarker.length != 4 || sealIv.length != 8 || reportKey.length == 0 || hostKey.length == 0
                || reportKey.length > MAX_KEY_BYTES || hostKey.length > MAX_KEY_BYTES) {
            throw new IllegalArgumentException(
                    "settings need a 4-byte marker, an 8-byte IV and two keys of 1 to 56 bytes");
        }
        this.sealMarker = sealMarker.clone();
        this.sealIv = sealIv.clone();
        this.reportKey = reportKey.clone();
        this.hostKey = hostKey.clone();
    }

    private enum Shape { HEX, TEXT, PAIR_TEXT, DECIMAL32, HEX32 }

    private static final class Setting {
        final String name;
        final Shape shape;
        final int size;

        Setting(String name, Shape shape, int size) {
            this.name = name;
            this.shape = shape;
            this.size = size;
        }

        String shapeText() {
            switch (shape) {
                case HEX: return (2 * size) + " hex digits";
                case TEXT: return size + " printable ASCII characters";
                case PAIR_TEXT: return size + " printable ASCII characters other than | = ;";
                case DECIMAL32: return "a 32-bit unsigned decimal number";
                default: return "0x followed by 8 hex digits";
            }
        }
    }

    // The DNA password and the envelope key suffix travel inside pair texts,
    // so they cannot hold the characters that cut such a text.
    private static final Setting[] SETTINGS = {
        new Setting("seal_marker", Shape.HEX, 4),
        new Setting("seal_iv", Shape.HEX, 8),
        new Setting("envelope_key_suffix", Shape.PAIR_TEXT, 7),
        new Setting("dna_password", Shape.PAIR_TEXT, 11),
        new Setting("report_key", Shape.TEXT, 7),
        new Setting("host_key", Shape.TEXT, 4),
        new Setting("registry_cache_key", Shape.TEXT, 13),
        new Setting("memory_cache_key", Shape.DECIMAL32, 0),
        new Setting("station_mixing_constant", Shape.HEX32, 0),
    };

    private static byte[] hexBytes(String v, int bytes) {
        if (v.length() != 2 * bytes) return null;
        byte[] out = new byte[bytes];
        for (int i = 0; i < bytes; ++i) {
            int hi = Character.digit(v.charAt(2 * i), 16), lo = Character.digit(v.charAt(2 * i + 1), 16);
            if (hi < 0 || lo < 0 || v.charAt(2 * i) > 'f' || v.charAt(2 * i + 1) > 'f') return null;
            out[i] = (byte) (hi * 16 + lo);
        }
        return out;
    }

    /** The value's bytes, or null when it is not in the setting's shape. */
    private static byte[] inShape(Setting s, String v) {
        switch (s.shape) {
            case HEX:
                return hexBytes(v, s.size);
            case TEXT:
            case PAIR_TEXT:
                if (v.length() != s.size) return null;
                for (int i = 0; i < v.length(); ++i) {
                    char c = v.charAt(i);
                    if (c < ' ' || c > '~') return null;
                    if (s.shape == Shape.PAIR_TEXT && (c == '|' || c == '=' || c == ';')) return null;
                }
                return v.getBytes(StandardCharsets.US_ASCII);
            case DECIMAL32:
                if (v.isEmpty() || v.length() > 10) return null;
                long n = 0;
                for (int i = 0; i < v.length(); ++i) {
                    char c = v.charAt(i);
                    if (c < '0' || c > '9') return null;
                    n = n * 10 + (c - '0');
                }
                return n <= 0xFFFFFFFFL ? new byte[0] : null;
            default:
                return v.length() == 10 && v.startsWith("0x") ? hexBytes(v.substring(2), 4) : null;
        }
    }

    private static String trim(String s) {
        int b = 0, e = s.length();
        while (b < e && " \t\r\n\f\u000b".indexOf(s.charAt(b)) >= 0) ++b;
        while (e > b && " \t\r\n\f\u000b".indexOf(s.charAt(e - 1)) >= 0) --e;
        return s.substring(b, e);
    }

    /**
     * Parses the text of a settings file.
     *
     * @param text the file's text, its bytes as ISO-8859-1 characters
     * @return the four server settings
     * @throws IllegalArgumentException with a one-line reason that names the
     *     setting or line, never a value, when a server setting is missing,
     *     a name unknown or a value not in its form
     */
    public static ServerSettings parse(String text) {
        Map<String, String> values = new HashMap<>();
        String[] lines = text.split("\n", -1);
        for (int lineNo = 1; lineNo <= lines.length; ++lineNo) {
            String line = trim(lines[lineNo - 1]);
            if (line.isEmpty() || line.charAt(0) == '#') continue;
            int eq = line.indexOf('=');
            if (eq < 0) throw new IllegalArgumentException("line " + lineNo + " has no '='");
            String name = trim(line.substring(0, eq));
            boolean known = false;
            for (Setting s : SETTINGS) known |= s.name.equals(name);
            if (!known) {
                String shown = name.substring(0, Math.min(40, name.length()));
                throw new IllegalArgumentException(
                        "unknown setting '" + OpenedReport.quoted(shown.getBytes(StandardCharsets.ISO_8859_1)) + "'");
            }
            values.put(name, trim(line.substring(eq + 1)));
        }
        Map<String, byte[]> bytes = new HashMap<>();
        for (Setting s : SETTINGS) {
            String v = values.get(s.name);
            boolean server = s.name.equals("seal_marker") || s.name.equals("seal_iv") || s.name.equals("report_key")
                    || s.name.equals("host_key");
            if (v == null) {
                if (!server) continue;
                throw new IllegalArgumentException("setting '" + s.name + "' is missing");
            }
            byte[] b = inShape(s, v);
            if (b == null) throw new IllegalArgumentException("setting '" + s.name + "' must be " + s.shapeText());
            bytes.put(s.name, b);
        }
        return new ServerSettings(bytes.get("seal_marker"), bytes.get("seal_iv"), bytes.get("report_key"),
                bytes.get("host_key"));
    }
}
